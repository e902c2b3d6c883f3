/*
 * Turns text into one printable line and writes it straight to descriptor 2, with no stdio buffer
 * between. PrintErrorLine escapes the message before it adds the newline, so that newline stays a
 * real one.
 */
#include "cli/ConsoleText.h"

#include <unistd.h>

#include <cerrno>

namespace newyear {

std::string EscapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // As a signed char, a UTF-8 byte such as 0xC3 would be negative and get escaped; unsigned, it
    // passes the test below.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out.push_back(c);
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\x";
        // The high half comes first: ESC, 0x1B, gives kHex[1] and kHex[11], so \x1B.
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xf]);
        break;
    }
  }
  return out;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;  // not a continuation byte
  }
  return count;
}

void WriteStandardError(std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, p, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to say it
    p += written;
    left -= static_cast<std::size_t>(written);
  }
}

void PrintErrorLine(std::string_view program, std::string_view message) {
  std::string line(program);
  line += ": ";
  line += EscapeControls(message);
  line += '\n';
  WriteStandardError(line);
}

}  // namespace newyear
