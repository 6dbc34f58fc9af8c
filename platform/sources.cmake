# The platform layer's sources for this system, as OSTRIMO_PLATFORM_SOURCES (names
# relative to this folder); the library here and the fuzz build both take them.
# On POSIX systems the few calls only Linux has live in *_linux.cpp files, with the
# portable fallback beside each; OSTRIMO_PORTABLE_POSIX builds the fallbacks on Linux
# too (the clang/libc++ test leg does, standing in for macOS).
option(OSTRIMO_PORTABLE_POSIX "Use the portable POSIX fallbacks instead of Linux's own calls" OFF)
if(WIN32)
  set(OSTRIMO_PLATFORM_SOURCES child_process_win32.cpp interrupt_win32.cpp terminal_win32.cpp
      file_locations_win32.cpp atomic_file_win32.cpp file_lock_win32.cpp local_time_win32.cpp
      drives_win32.cpp shared_library_win32.cpp display_win32.cpp folder_reader_win32.cpp
      cancel_token_win32.cpp error_text_win32.cpp win32_text.cpp process_environment_win32.cpp
      window_attention_win32.cpp window_file_drop_win32.cpp)
else()
  set(OSTRIMO_PLATFORM_SOURCES child_process_posix.cpp interrupt_posix.cpp terminal_posix.cpp
      file_locations_posix.cpp atomic_file_posix.cpp file_lock_posix.cpp local_time_posix.cpp
      drives_posix.cpp shared_library_posix.cpp display_posix.cpp folder_reader_posix.cpp
      cancel_token_posix.cpp error_text_posix.cpp process_environment_posix.cpp window_attention_posix.cpp
      window_file_drop_posix.cpp)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT OSTRIMO_PORTABLE_POSIX)
    list(APPEND OSTRIMO_PLATFORM_SOURCES posix_descriptors_linux.cpp)
  else()
    list(APPEND OSTRIMO_PLATFORM_SOURCES posix_descriptors_posix.cpp)
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND OSTRIMO_PLATFORM_SOURCES executable_path_linux.cpp)
  elseif(APPLE)
    list(APPEND OSTRIMO_PLATFORM_SOURCES executable_path_macos.cpp)
  else()
    list(APPEND OSTRIMO_PLATFORM_SOURCES executable_path_posix.cpp)
  endif()
endif()
list(APPEND OSTRIMO_PLATFORM_SOURCES local_time.cpp child_process.cpp utf8_path.cpp error_text.cpp cancel_token.cpp)
