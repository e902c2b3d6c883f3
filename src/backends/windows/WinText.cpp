/*
 * Converts text between UTF-8 and UTF-16, fills in resource strings and finds a place for
 * messages. Both conversions ask the system twice, first for the length and then for the text.
 * Tell goes through WriteStandardText, which tries the program's own handle and then the parent's
 * console; a message box comes last. The handle decides the encoding: UTF-16 for a console, UTF-8
 * for anything else.
 */
#include "backends/windows/WinText.h"

#include "backends/windows/Messages.h"

namespace newyear {

std::wstring Wide(std::string_view utf8) {
  // The system call rejects a length of 0, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring ResourceText(UINT id, std::wstring_view argument, std::wstring_view second) {
  const wchar_t* text = nullptr;
  // With a length of 0 LoadStringW gives the string in place, read-only.
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  std::wstring result(text != nullptr ? std::wstring_view(text, static_cast<std::size_t>(length)) : L"");
  // One pass, so that a %2 inside the argument stays as it is.
  for (std::size_t at = result.find(L'%'); at != std::wstring::npos && at + 1 < result.size();
       at = result.find(L'%', at)) {
    const wchar_t which = result[at + 1];
    // A % before any other character is replaced by itself and passed over. There is no escape: in
    // %%1 the first % stays and the %1 after it is still filled in.
    const std::wstring_view with = which == L'1' ? argument : which == L'2' ? second : std::wstring_view(L"%");
    result.replace(at, which == L'1' || which == L'2' ? 2 : 1, with);
    at += with.size();
  }
  return result;
}

namespace {

bool WriteTo(HANDLE handle, std::wstring_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console, which tells it from a file or a pipe.
  if (GetConsoleMode(handle, &mode) != 0) {
    DWORD written = 0;
    return WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
  }
  // A file or a pipe gets UTF-8, as on Linux.
  const std::string bytes = Utf8(text);
  DWORD written = 0;
  return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
         written == bytes.size();
}

}  // namespace

bool WriteStandardText(std::wstring_view text, bool error) {
  const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  if (WriteTo(GetStdHandle(which), text)) return true;
  // A -mwindows program started from a console has none of its own: it
  // borrows the shell's.
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  // The attempt is made once and its result kept, because a process already attached to a console
  // cannot attach again.
  if (!attached) return false;
  // CONOUT$ names the attached console's screen whatever the standard handles are, so output and
  // errors both land there.
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  const bool written = WriteTo(console, text);
  if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
  return written;
}

void Tell(std::wstring_view text, bool error) {
  if (WriteStandardText(text, error)) return;
  std::wstring shown(text);
  while (!shown.empty() && shown.back() == L'\n') shown.pop_back();
  MessageBoxW(nullptr, shown.c_str(), ResourceText(NEWYEAR_IDS_TITLE).c_str(),
              static_cast<UINT>(MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION)));
}

}  // namespace newyear
