// Which key presses end the show: every key but a lone modifier or lock key.
#include <gtest/gtest.h>

#include <string_view>

#include "backends/web/KeyFilter.h"

namespace newyear {
namespace {

struct KeyCase {
  std::string_view key;  // DOM KeyboardEvent.key
  bool endsShow;
};

TEST(KeyFilter, LoneModifiersDoNotEndTheShowEveryOtherKeyDoes) {
  const KeyCase cases[] = {
      {"Shift", false},     {"Control", false},  {"Alt", false},       {"AltGraph", false},
      {"Meta", false},      {"OS", false},       {"Super", false},     {"Hyper", false},
      {"CapsLock", false},  {"NumLock", false},  {"ScrollLock", false}, {"Fn", false},
      {"FnLock", false},    {"Symbol", false},   {"SymbolLock", false},
      {"a", true},          {"A", true},         {" ", true},          {"Enter", true},
      {"Escape", true},     {"Tab", true},       {"Backspace", true},  {"F1", true},
      {"ArrowLeft", true},  {"0", true},         {"ж", true},          {"Dead", true},
      {"Unidentified", true}, {"", true},
      // Only the exact names are modifiers.
      {"shift", true},      {"Shift ", true},    {"ShiftLeft", true},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(KeyEndsShow(c.key), c.endsShow) << "key \"" << c.key << "\"";
}

}  // namespace
}  // namespace newyear
