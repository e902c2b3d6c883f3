// The screensaver's settings: the year, kept per user under
// HKEY_CURRENT_USER\Software\newyear-show, and the small dialog that sets it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "backends/windows/YearSetting.h"

namespace newyear {

// The stored setting; the default where there is none or it is no year.
YearSetting LoadYearSetting();
bool SaveYearSetting(const YearSetting& setting);

// The settings dialog, owned by `owner` (may be null); saves on OK.
void RunSettingsDialog(HWND owner);

}  // namespace newyear
