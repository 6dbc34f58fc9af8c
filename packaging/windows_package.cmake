# The Windows package (cpack -G ZIP): the programs with Tcl and Tk beside them in bin/,
# and the Tcl and Tk script folders in lib/, where Tcl looks for them from its DLL.
install(TARGETS ostrimo terminal_video_preview video_preview RUNTIME DESTINATION bin)
install(FILES ${OSTRIMO_TK_RUNTIME_DLLS} DESTINATION bin)
install(DIRECTORY ${OSTRIMO_TK_RUNTIME_SCRIPTS} DESTINATION lib)
install(FILES windows/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ostrimo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
