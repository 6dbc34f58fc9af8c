#!/usr/bin/env bash
# Checks what reaches a user's system, without a container:
#   package_test.sh package BUILD_DIR        builds the Debian package with CPack and
#       checks its control data and contents, validates the desktop entry, reads the
#       manual pages and runs the unpacked program
#   package_test.sh completion SCRIPT        completes ostrimo's command lines in bash
set -euo pipefail

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_line() {  # expect_line TEXT LINE WHAT
  grep -qxF -- "$2" <<<"$1" || fail "$3: no line '$2' in:"$'\n'"$1"
}

check_package() {
  local build=$1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The package is made in a folder of its own, so parallel runs never share one.
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; return; }
  local deb
  deb=$(ls "$work"/out/*.deb)

  local control depends
  control=$(dpkg-deb -I "$deb")
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q '^ Package: ostrimo$' <<<"$control" || fail "package name: $control"
  for needed in ffmpeg libtcl8.6 libtk8.6 libc6; do
    tr ',' '\n' <<<"$depends" | grep -q "^ *$needed\b" || fail "Depends lacks $needed: $depends"
  done

  local contents
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for file in usr/bin/ostrimo usr/bin/terminal_video_preview usr/bin/video_preview \
    usr/share/applications/ostrimo.desktop usr/share/icons/hicolor/scalable/apps/ostrimo.svg \
    usr/share/icons/hicolor/48x48/apps/ostrimo.png usr/share/icons/hicolor/256x256/apps/ostrimo.png \
    usr/share/bash-completion/completions/ostrimo usr/share/man/man1/ostrimo.1.gz \
    usr/share/man/man1/terminal_video_preview.1.gz usr/share/man/man1/video_preview.1.gz; do
    expect_line "$contents" "./$file" "package contents"
  done

  local root=$work/root
  dpkg -x "$deb" "$root"
  desktop-file-validate "$root/usr/share/applications/ostrimo.desktop" || fail "desktop entry"
  [ "$(head -c 8 "$root/usr/share/icons/hicolor/256x256/apps/ostrimo.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "the 256x256 icon is not a PNG"

  # The manual pages hold the programs' own help.
  zcat "$root/usr/share/man/man1/ostrimo.1.gz" | grep -q -- 'list\\-formats' || fail "ostrimo.1 lacks --list-formats"
  zcat "$root/usr/share/man/man1/terminal_video_preview.1.gz" | grep -q 'video_file' ||
    fail "terminal_video_preview.1 lacks its usage"

  # The unpacked program runs and lists the catalogue.
  local listing
  listing=$("$root/usr/bin/ostrimo" --list-formats) || fail "ostrimo --list-formats exited with $?"
  grep -q '^  \* MP4 ' <<<"$listing" || fail "listing: $listing"
}

complete_line() {  # complete_line SCRIPT WORD... : the replies for the last word
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _ostrimo; printf "%s\n" "${COMPREPLY[@]}"' \
    complete_line "$@"
}

check_completion() {
  local script=$1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/clips"
  touch "$work/clips/a.mp4" "$work/jobs.json" "$work/notes.txt"
  cd "$work"

  local cases=(
    # the words on the line, as bash splits them|the replies, sorted
    "ostrimo,--list-f|--list-formats"
    "ostrimo,-f,Im|Image\\ Sequence"
    "ostrimo,--list-profiles,M|MKV MOV MP4"
    "ostrimo,in.mp4,-f,MP4,-p,Balanced\\ H|Balanced\\ H.264 Balanced\\ H.265"
    "ostrimo,in.mp4,-f,'Audio Only',-p,'MP3 H|MP3\\ High\\ Quality"
    "ostrimo,in.mp4,-f,WebM,-p,Balanced\\ H|"
    "ostrimo,--batch-json,j|jobs.json"
    "ostrimo,--batch-json,n|"
    "ostrimo,cl|clips"
    "ostrimo,-o,no|notes.txt"
  )
  local entry words expected got
  for entry in "${cases[@]}"; do
    IFS=, read -r -a words <<<"${entry%%|*}"
    expected=${entry#*|}
    got=$(complete_line "$script" "${words[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$expected" ] || fail "completing '${entry%%|*}': got '$got', expected '$expected'"
  done
}

case ${1:-} in
  package) check_package "$2" ;;
  completion) check_completion "$2" ;;
  *) echo "usage: $0 package BUILD_DIR | completion SCRIPT" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ]
