// Text on Windows: UTF-8 and UTF-16 both ways, the resource strings in the
// user's language, and where a message goes: the console or the pipe the
// program was started with, the console of the shell that started it, or
// else (started from Explorer, a screensaver) a message box.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace newyear {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The resource string `id`, with every %1 replaced by `argument` and every %2
// by `second`.
std::wstring ResourceText(UINT id, std::wstring_view argument = {}, std::wstring_view second = {});

// Writes to standard output (or, with `error`, standard error) where there
// is one or a parent console to attach to; false where there is neither.
bool WriteStandardText(std::wstring_view text, bool error);

// Writes the text as WriteStandardText does, or else shows it in a message
// box (with an error's icon when `error`).
void Tell(std::wstring_view text, bool error);

}  // namespace newyear
