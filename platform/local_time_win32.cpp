/*
 * Reads the UTC clock once, so the calendar fields and the microseconds describe the same instant.
 */
#include "platform/local_time.hpp"

#include <windows.h>

namespace ostrimo::platform {

LocalDateTime local_now() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;  // 100 ns
  SYSTEMTIME utc{}, local{};
  FileTimeToSystemTime(&now, &utc);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  // The remainder is the ticks within the current second; 123456 of them give 12345 microseconds.
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
          static_cast<int>((ticks % 10000000ULL) / 10)};
}

}  // namespace ostrimo::platform
