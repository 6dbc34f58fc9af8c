# What every Windows program of the build carries: an application manifest that makes
# UTF-8 the process code page (argv, the C library's file names and the ANSI calls all
# speak UTF-8) and declares the DPI awareness of the window, plus the version resource.
enable_language(RC)

configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/ostrimo.manifest.in
  ${CMAKE_BINARY_DIR}/windows/ostrimo.manifest @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/ostrimo.rc.in
  ${CMAKE_BINARY_DIR}/windows/ostrimo.rc @ONLY)
# The programs' icon for Explorer and the taskbar: the drawing rendered at the sizes
# Windows asks for, the largest kept as PNG inside the .ico as Windows does.
find_program(OSTRIMO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(OSTRIMO_ICOTOOL icotool REQUIRED)
set(OSTRIMO_ICON ${CMAKE_BINARY_DIR}/windows/ostrimo.ico)
set(_icon_pictures)
set(_icon_arguments)
foreach(size 16 24 32 48 64 256)
  set(picture ${CMAKE_BINARY_DIR}/windows/icon-${size}.png)
  add_custom_command(OUTPUT ${picture}
    COMMAND ${OSTRIMO_RSVG_CONVERT} -w ${size} -h ${size} ${PROJECT_SOURCE_DIR}/packaging/ostrimo.svg -o ${picture}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/ostrimo.svg VERBATIM)
  list(APPEND _icon_pictures ${picture})
  if(size EQUAL 256)
    list(APPEND _icon_arguments --raw=${picture})
  else()
    list(APPEND _icon_arguments ${picture})
  endif()
endforeach()
add_custom_command(OUTPUT ${OSTRIMO_ICON}
  COMMAND ${OSTRIMO_ICOTOOL} --create --output=${OSTRIMO_ICON} ${_icon_arguments}
  DEPENDS ${_icon_pictures} VERBATIM)

add_library(ostrimo_windows_resources OBJECT ${CMAKE_BINARY_DIR}/windows/ostrimo.rc ${OSTRIMO_ICON})
set_source_files_properties(${CMAKE_BINARY_DIR}/windows/ostrimo.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/windows/ostrimo.manifest;${OSTRIMO_ICON}")

# The executables defined in `directory` and below it.
function(ostrimo_collect_executables directory out)
  set(found)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    ostrimo_collect_executables(${subdirectory} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Links the manifest into every executable, the programs and the tests alike: the tests
# then run with the same code page as the programs they test.
function(ostrimo_windows_resources_everywhere)
  ostrimo_collect_executables(${PROJECT_SOURCE_DIR} executables)
  foreach(target ${executables})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:ostrimo_windows_resources>)
  endforeach()
endfunction()
