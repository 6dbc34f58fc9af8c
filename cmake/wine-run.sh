#!/bin/sh
# Runs a Windows program under Wine, quietly and without Wine's Mono/Gecko prompts.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
