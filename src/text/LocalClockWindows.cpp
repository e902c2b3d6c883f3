// The wall clock and the local time on Windows, by the system's time-zone
// rules. Windows converts the years from 1601 on; the years before go through
// whole 400-year cycles (CalendarCycles.h).
#include "text/LocalClock.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <limits>

#include "text/CalendarCycles.h"

namespace newyear {

namespace {

constexpr std::int64_t kUnitsPerSecond = 10000000;              // FILETIME counts 100 ns
constexpr std::int64_t kUnixEpochInUnits = 116444736000000000;  // 1601 to 1970
// A year on from where Windows begins, so that no zone's offset reaches before it.
constexpr std::int32_t kFirstConvertedYear = 1602;
constexpr std::int64_t kFirstConvertedSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::sys_days{std::chrono::year{kFirstConvertedYear} / 1 / 1}.time_since_epoch())
        .count();
constexpr std::int64_t kLastSeconds = (std::numeric_limits<std::int64_t>::max() - kUnixEpochInUnits) / kUnitsPerSecond;

std::int64_t Units(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

SYSTEMTIME SystemTimeOf(const DateTime& at) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(at.year);
  time.wMonth = static_cast<WORD>(at.month);
  time.wDay = static_cast<WORD>(at.day);
  time.wHour = static_cast<WORD>(at.hour);
  time.wMinute = static_cast<WORD>(at.minute);
  time.wSecond = static_cast<WORD>(at.second);
  return time;
}

std::optional<std::int64_t> WindowsSeconds(const DateTime& local) {
  const SYSTEMTIME wanted = SystemTimeOf(local);
  SYSTEMTIME utc{};
  FILETIME file{};
  if (TzSpecificLocalTimeToSystemTime(nullptr, &wanted, &utc) == 0 || SystemTimeToFileTime(&utc, &file) == 0) {
    return std::nullopt;
  }
  return (Units(file) - kUnixEpochInUnits) / kUnitsPerSecond;  // whole seconds: no milliseconds were given
}

std::optional<DateTime> WindowsLocal(std::int64_t seconds) {
  if (seconds > kLastSeconds) return std::nullopt;
  const auto units = static_cast<std::uint64_t>(seconds * kUnitsPerSecond + kUnixEpochInUnits);
  const FILETIME file{static_cast<DWORD>(units & 0xFFFFFFFFU), static_cast<DWORD>(units >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (FileTimeToSystemTime(&file, &utc) == 0 || SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == 0) {
    return std::nullopt;
  }
  return DateTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

}  // namespace

WallTime WallClockNow() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::int64_t units = Units(now) - kUnixEpochInUnits;
  // Rounded down also for a clock set before 1970.
  const std::int64_t rest = (units % kUnitsPerSecond + kUnitsPerSecond) % kUnitsPerSecond;
  return WallTime{(units - rest) / kUnitsPerSecond, static_cast<std::int32_t>(rest * 100)};
}

DateTime LocalDateTimeAt(std::int64_t seconds) {
  return LocalThroughCycles(seconds, kFirstConvertedSeconds, WindowsLocal).value_or(DateTime{});
}

std::optional<std::int64_t> LocalClockSeconds(const DateTime& local) {
  return SecondsThroughCycles(local, kFirstConvertedYear, WindowsSeconds);
}

}  // namespace newyear
