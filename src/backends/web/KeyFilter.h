// Which key presses end the show. On the PC a modifier or lock key pressed
// alone puts nothing in the keyboard buffer, so it does not end the show;
// every other key does.
#pragma once

#include <string_view>

namespace newyear {

// `key` is the DOM KeyboardEvent.key value of a key press.
bool KeyEndsShow(std::string_view key);

}  // namespace newyear
