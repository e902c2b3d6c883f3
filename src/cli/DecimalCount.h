// Counts on the command line (text/Count.h) with their refusals in the
// user's words.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace newyear {

class CountError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The count `text` spells, from min to max. Throws CountError saying
// "'TEXT' is not a whole number (decimal digits only)" or "N is out of
// range (MIN to MAX)".
std::int64_t ParseCount(std::string_view text, std::int64_t min, std::int64_t max);

}  // namespace newyear
