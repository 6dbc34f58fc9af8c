// Which kind of system this build runs on, for the few places (mostly tests) that
// must tell Windows from POSIX systems without a preprocessor branch of their own.
#pragma once

namespace ostrimo::platform {

#ifdef _WIN32
inline constexpr bool HOST_IS_WINDOWS = true;
#else
inline constexpr bool HOST_IS_WINDOWS = false;
#endif

}  // namespace ostrimo::platform
