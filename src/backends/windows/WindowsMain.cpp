// newyear-show.exe, and as newyear-show.scr the screensaver: the mode comes
// from the arguments (WindowsOptions.h). A -mwindows program: no console
// window from Explorer; the help and the messages go to the console it was
// started from, or else into a message box.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "backends/windows/Messages.h"
#include "backends/windows/Settings.h"
#include "backends/windows/WinText.h"
#include "backends/windows/WindowsOptions.h"
#include "backends/windows/WindowsPlatform.h"
#include "core/scene/Scene.h"
#include "core/show/FrameSequencer.h"
#include "core/show/NumberTiming.h"
#include "core/show/Program.h"
#include "core/writing/Year.h"

#ifndef NEWYEAR_VERSION
#error "NEWYEAR_VERSION comes from the CMake project version"
#endif

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;  // as every program of the show
constexpr const wchar_t* kProgram = L"newyear-show";
// Windows may start the screensaver again while it runs; the second one ends at once.
constexpr const wchar_t* kScreensaverMutex = L"Local\\newyear-show-screensaver";

bool StartedAsScreensaver() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.size() >= 4 && _wcsicmp(path.c_str() + path.size() - 4, L".scr") == 0;
}

newyear::CalendarDate Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return newyear::CalendarDate{now.wYear, now.wMonth, now.wDay};
}

std::int32_t ProgramYear(const std::string& given) {
  if (given.empty()) return newyear::kDefinedYear;
  if (given == "next") return newyear::CelebratedYear(Today());
  return newyear::ParseYear(given).value_or(newyear::kDefinedYear);  // checked while reading
}

// --at's moment as nanoseconds since 1970, or the message that refuses it: passed, more than a year
// ahead, or a local time the clock skips (a change to summer time). A time of day is the next one.
struct ResolvedAt {
  std::optional<std::int64_t> ns;
  UINT message = 0;
};
// FILETIME's 100 ns units since 1601 as one number.
std::int64_t FileTimeUnits(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The local date and time as nanoseconds since 1970, by Windows' own time zone rules; nothing when the local
// clock skips it (or the date is outside what Windows converts).
std::optional<std::int64_t> LocalToWallNs(const SYSTEMTIME& local) {
  constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000;
  SYSTEMTIME utc{};
  SYSTEMTIME back{};
  FILETIME file{};
  if (TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) == 0 ||
      SystemTimeToTzSpecificLocalTime(nullptr, &utc, &back) == 0 || SystemTimeToFileTime(&utc, &file) == 0) {
    return std::nullopt;
  }
  if (back.wHour != local.wHour || back.wMinute != local.wMinute) return std::nullopt;  // skipped
  return (FileTimeUnits(file) - kUnixEpochIn100ns) * 100;
}

ResolvedAt ResolveAt(const newyear::WinMoment& moment, std::int64_t nowNs) {
  constexpr std::int64_t kDayIn100ns = 864000000000;
  constexpr std::int64_t kYearNs = 366LL * 24 * 3600 * 1000000000;
  SYSTEMTIME today{};
  GetLocalTime(&today);
  // A time of day: today, or else the next day that shows it.
  for (int days = 0; days < (moment.dated ? 1 : 3); ++days) {
    SYSTEMTIME day{};
    day.wYear = static_cast<WORD>(moment.dated ? moment.year : today.wYear);
    day.wMonth = static_cast<WORD>(moment.dated ? moment.month : today.wMonth);
    day.wDay = static_cast<WORD>(moment.dated ? moment.day : today.wDay);
    // The calendar's next days, counted as a date alone.
    FILETIME date{};
    if (SystemTimeToFileTime(&day, &date) == 0) return ResolvedAt{std::nullopt, NEWYEAR_IDS_AT_TOO_FAR};
    const std::int64_t later = FileTimeUnits(date) + days * kDayIn100ns;
    date.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(later) & 0xFFFFFFFFU);
    date.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(later) >> 32);
    FileTimeToSystemTime(&date, &day);
    day.wHour = static_cast<WORD>(moment.hour);
    day.wMinute = static_cast<WORD>(moment.minute);
    day.wSecond = static_cast<WORD>(moment.second);
    const std::optional<std::int64_t> atNs = LocalToWallNs(day);
    if (!atNs) {
      if (moment.dated) return ResolvedAt{std::nullopt, NEWYEAR_IDS_AT_SKIPPED};
      continue;
    }
    if (*atNs < nowNs) {
      if (moment.dated) return ResolvedAt{std::nullopt, NEWYEAR_IDS_AT_PASSED};
      continue;
    }
    if (*atNs - nowNs > kYearNs) return ResolvedAt{std::nullopt, NEWYEAR_IDS_AT_TOO_FAR};
    return ResolvedAt{*atNs, 0};
  }
  return ResolvedAt{std::nullopt, NEWYEAR_IDS_AT_SKIPPED};
}

// The whole program, with --at's cycle placed on the wall clock: the restart tick is worked out again
// before every frame until that cycle has begun, so that the wall clock rules, not the tick count alone.
int RunShow(newyear::Scene& scene, newyear::WindowsPlatform& platform, std::int32_t year,
            std::optional<std::int64_t> numberAtWallNs) {
  if (!numberAtWallNs) return newyear::RunProgram(scene, platform, year);
  newyear::ShowRun run;
  const std::int32_t lead = newyear::FramesToNumberEnd(year);
  if (!newyear::StartProgram(scene, platform, year)) return newyear::kExitHeapOverflow;
  bool cuePending = true;
  for (;;) {
    if (cuePending) run.restartTick = newyear::RestartTickBefore(platform.TickAtWallTime(*numberAtWallNs), lead);
    if (!newyear::MainLoopPass(scene, run)) break;
    if (cuePending && !run.restartTick) cuePending = false;
    newyear::WaitTicksSince(scene, 0);
  }
  return newyear::kExitOk;
}

// --at's value as given (the last one), for its refusal.
std::string AtText(const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (args[k] == "--at" && k + 1 < args.size()) text = args[k + 1];
    if (args[k].starts_with("--at=")) text = args[k].substr(5);
  }
  return text;
}

int Refuse(const std::wstring& message) {
  newyear::Tell(std::wstring(kProgram) + L": " + newyear::ResourceText(NEWYEAR_IDS_USAGE_HINT, message) + L"\n",
                true);
  return kExitUsage;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  for (int k = 1; k < __argc; ++k) args.push_back(newyear::Utf8(__wargv[k]));
  const newyear::WinCommandLine line = newyear::ReadWindowsOptions(args, StartedAsScreensaver());

  newyear::WinWindowRequest request;
  request.mode = line.mode;
  std::int32_t year = ProgramYear(line.year);
  switch (line.mode) {
    case newyear::WinMode::kHelp:
      newyear::Tell(newyear::ResourceText(NEWYEAR_IDS_HELP) + L"\n", false);
      return newyear::kExitOk;
    case newyear::WinMode::kVersion:
      newyear::Tell(std::wstring(kProgram) + L" " + newyear::Wide(NEWYEAR_VERSION) + L"\n", false);
      return newyear::kExitOk;
    case newyear::WinMode::kUsageError:
      return Refuse(newyear::ResourceText(static_cast<UINT>(line.message), newyear::Wide(line.argument)));
    case newyear::WinMode::kPassword:
      return newyear::kExitOk;  // Windows checks passwords itself
    case newyear::WinMode::kSettings: {
      HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(line.window));  // NOLINT(performance-no-int-to-ptr)
      newyear::RunSettingsDialog(owner != nullptr && IsWindow(owner) != 0 ? owner : nullptr);
      return newyear::kExitOk;
    }
    case newyear::WinMode::kPreview:
      request.parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(line.window));  // NOLINT(performance-no-int-to-ptr)
      if (IsWindow(request.parent) == 0) {
        return Refuse(newyear::ResourceText(NEWYEAR_IDS_NO_WINDOW, newyear::Wide(std::to_string(line.window))));
      }
      year = newyear::SettingYear(newyear::LoadYearSetting(), Today());
      break;
    case newyear::WinMode::kScreensaver: {
      static const HANDLE running = CreateMutexW(nullptr, FALSE, kScreensaverMutex);
      if (running != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) return newyear::kExitOk;
      year = newyear::SettingYear(newyear::LoadYearSetting(), Today());
      break;
    }
    case newyear::WinMode::kWindow:
      request.fullscreen = line.fullscreen;
      request.geometry = line.geometry;
      break;
  }
  std::optional<std::int64_t> numberAt;
  if (line.at) {
    const ResolvedAt at = ResolveAt(*line.at, newyear::WallClockNanoseconds());
    if (!at.ns) return Refuse(newyear::ResourceText(at.message, newyear::Wide(AtText(args))));
    numberAt = at.ns;
  }

  newyear::WindowsPlatform platform(request);
  static newyear::Scene scene;  // not on the heap: the frame block is the show's one allocation
  try {
    return RunShow(scene, platform, year, numberAt);
  } catch (const newyear::WindowUnavailable& e) {
    newyear::Tell(std::wstring(kProgram) + L": " + newyear::Wide(e.what()) + L"\n", true);
    return kExitNoDisplay;
  }
}
