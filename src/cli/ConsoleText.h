// Messages on the console: one line each, whatever the text they quote.
#pragma once

#include <string>
#include <string_view>

namespace newyear {

// The text with every control character (a newline, a carriage return, an
// escape sequence's ESC, DEL...) written as a C-style escape, so that a name
// or a library's message quoted in a line can neither end that line nor
// move the cursor. Other bytes, UTF-8 included, are kept.
std::string EscapeControls(std::string_view text);

// The number of characters of UTF-8 text, as a terminal's columns count
// them (each letter one column).
std::size_t CharacterCount(std::string_view text);

// Writes `text` to standard error in one write (retried where a signal
// interrupts it), so that lines of two processes never interleave. Only
// system calls: a signal handler may call it.
void WriteStandardError(std::string_view text);

// Writes "program: message\n" to standard error in one write, the message
// escaped as EscapeControls does.
void PrintErrorLine(std::string_view program, std::string_view message);

}  // namespace newyear
