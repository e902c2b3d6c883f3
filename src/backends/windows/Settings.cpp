/*
 * Keeps the year setting as one registry string and lets a modal dialog edit it. Loading and
 * saving both pass through the setting's text form. The dialog procedure fills the controls from
 * the registry when it opens; on OK it reads them back, checks the typed year and saves. Nothing
 * is held in memory between calls.
 */
#include "backends/windows/Settings.h"

#include <string>

#include "backends/windows/Messages.h"
#include "backends/windows/WinText.h"

namespace newyear {

YearSetting LoadYearSetting() {
  // Four digits or "next": anything longer is corrupt, and read no further.
  wchar_t text[16] = {};
  // Leaves out the last character: 30 of the 32 bytes, so a zero always ends the text. A longer
  // value fails the call and is read like a missing one.
  DWORD bytes = sizeof(text) - sizeof(wchar_t);
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kYearValue, RRF_RT_REG_SZ, nullptr, text, &bytes);
  if (status != ERROR_SUCCESS) return ReadYearSetting(std::nullopt);
  return ReadYearSetting(Utf8(text));
}

bool SaveYearSetting(const YearSetting& setting) {
  const std::wstring text = Wide(YearSettingText(setting));
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The size is in bytes and includes the ending zero: four digits take (4 + 1) * 2 = 10.
  const LSTATUS status = RegSetValueExW(key, kYearValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

namespace {

void ShowChoice(HWND dialog, const YearSetting& setting) {
  const int chosen =
      setting.next ? NEWYEAR_IDC_NEXT : (setting.year == kDefinedYear ? NEWYEAR_IDC_DEFINED : NEWYEAR_IDC_TYPED);
  // Clears every button whose id lies between the first and the last given, so the three ids must
  // stay in one run with NEXT lowest and TYPED highest.
  CheckRadioButton(dialog, NEWYEAR_IDC_NEXT, NEWYEAR_IDC_TYPED, chosen);
  if (chosen == NEWYEAR_IDC_TYPED)
    SetDlgItemTextW(dialog, NEWYEAR_IDC_YEAR, Wide(std::to_string(setting.year)).c_str());
  EnableWindow(GetDlgItem(dialog, NEWYEAR_IDC_YEAR), chosen == NEWYEAR_IDC_TYPED ? TRUE : FALSE);
}

// The setting the dialog shows, or nothing when the typed year is no year.
std::optional<YearSetting> ChosenSetting(HWND dialog) {
  if (IsDlgButtonChecked(dialog, NEWYEAR_IDC_NEXT) == BST_CHECKED) return YearSetting{};
  if (IsDlgButtonChecked(dialog, NEWYEAR_IDC_DEFINED) == BST_CHECKED) return YearSetting{false, kDefinedYear};
  wchar_t text[16] = {};
  GetDlgItemTextW(dialog, NEWYEAR_IDC_YEAR, text, 16);
  const std::optional<std::int32_t> year = ParseYear(Utf8(text));
  if (!year) return std::nullopt;
  return YearSetting{false, *year};
}

INT_PTR CALLBACK SettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: ShowChoice(dialog, LoadYearSetting()); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case NEWYEAR_IDC_NEXT:
        case NEWYEAR_IDC_DEFINED:
        case NEWYEAR_IDC_TYPED:
          // A click on any of the three buttons ends up here, so the year field follows whichever
          // is now checked.
          EnableWindow(GetDlgItem(dialog, NEWYEAR_IDC_YEAR),
                       IsDlgButtonChecked(dialog, NEWYEAR_IDC_TYPED) == BST_CHECKED ? TRUE : FALSE);
          return TRUE;
        case IDOK: {
          const std::optional<YearSetting> setting = ChosenSetting(dialog);
          if (!setting) {
            MessageBoxW(dialog, ResourceText(NEWYEAR_IDS_SETTINGS_BAD_YEAR).c_str(),
                        ResourceText(NEWYEAR_IDS_TITLE).c_str(), MB_OK | MB_ICONWARNING);
            SetFocus(GetDlgItem(dialog, NEWYEAR_IDC_YEAR));
            // Without EndDialog the dialog stays open for another try.
            return TRUE;
          }
          if (!SaveYearSetting(*setting)) {
            MessageBoxW(dialog, ResourceText(NEWYEAR_IDS_SETTINGS_NOT_SAVED).c_str(),
                        ResourceText(NEWYEAR_IDS_TITLE).c_str(), MB_OK | MB_ICONERROR);
          }
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: break;
      }
      break;
    default: break;
  }
  return FALSE;
}

}  // namespace

// Modal: returns once the dialog is closed, and a caller learns the outcome only by loading the
// setting again.
void RunSettingsDialog(HWND owner) {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(NEWYEAR_IDD_SETTINGS), owner, SettingsProcedure, 0);
}

}  // namespace newyear
