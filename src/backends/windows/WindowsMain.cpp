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
#include "core/show/NumberTiming.h"
#include "core/show/Program.h"
#include "core/writing/Year.h"
#include "text/LocalClock.h"
#include "text/Moment.h"
#include "text/YearText.h"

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

// --year as read: without it the show's own 2000.
std::int32_t ProgramYear(const std::string& given) {
  if (given.empty()) return newyear::kDefinedYear;
  return newyear::YearNamed(given, newyear::LocalToday()).value_or(newyear::kDefinedYear);  // checked while reading
}

int Refuse(const std::wstring& message) {
  newyear::Tell(std::wstring(kProgram) + L": " + newyear::ResourceText(NEWYEAR_IDS_USAGE_HINT, message) + L"\n", true);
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
      return Refuse(newyear::ResourceText(static_cast<UINT>(line.message), newyear::Wide(line.argument),
                                          newyear::Wide(std::to_string(newyear::kLargestGeometry))));
    case newyear::WinMode::kPassword: return newyear::kExitOk;  // Windows checks passwords itself
    case newyear::WinMode::kSettings: {
      HWND owner =
          reinterpret_cast<HWND>(static_cast<std::uintptr_t>(line.window));  // NOLINT(performance-no-int-to-ptr)
      newyear::RunSettingsDialog(owner != nullptr && IsWindow(owner) != 0 ? owner : nullptr);
      return newyear::kExitOk;
    }
    case newyear::WinMode::kPreview:
      request.parent =
          reinterpret_cast<HWND>(static_cast<std::uintptr_t>(line.window));  // NOLINT(performance-no-int-to-ptr)
      if (IsWindow(request.parent) == 0) {
        return Refuse(newyear::ResourceText(NEWYEAR_IDS_NO_WINDOW, newyear::Wide(std::to_string(line.window))));
      }
      year = newyear::SettingYear(newyear::LoadYearSetting(), newyear::LocalToday());
      break;
    case newyear::WinMode::kScreensaver: {
      static const HANDLE running = CreateMutexW(nullptr, FALSE, kScreensaverMutex);
      if (running != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) return newyear::kExitOk;
      year = newyear::SettingYear(newyear::LoadYearSetting(), newyear::LocalToday());
      break;
    }
    case newyear::WinMode::kWindow:
      request.fullscreen = line.fullscreen;
      request.geometry = line.geometry;
      break;
  }
  std::optional<std::int64_t> numberAt;
  if (line.at) {
    const newyear::ResolvedMoment at = newyear::ResolveMoment(*line.at, newyear::WallClockNow());
    if (!at.seconds) {
      return Refuse(
          newyear::ResourceText(static_cast<UINT>(newyear::MomentRefusalMessage(at.refusal)), newyear::Wide(*line.at)));
    }
    numberAt = at.seconds;
  }

  newyear::WindowsPlatform platform(request);
  static newyear::Scene scene;  // not on the heap: the frame block is the show's one allocation
  newyear::ShowRun run;
  // Asked again before every frame until the cycle begins: the wall clock rules, not the tick count alone.
  if (numberAt) {
    run.restartTick =
        newyear::NumberCue(year, [&platform, seconds = *numberAt] { return platform.NanosecondsToMoment(seconds); });
  }
  try {
    return newyear::RunProgram(scene, platform, year, run);
  } catch (const newyear::WindowUnavailable& e) {
    newyear::Tell(std::wstring(kProgram) + L": " + newyear::Wide(e.what()) + L"\n", true);
    return kExitNoDisplay;
  }
}
