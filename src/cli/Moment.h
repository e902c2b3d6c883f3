// Moments on the command line (text/Moment.h) in the user's words: the form
// --at takes in every program, and the line that says why a moment is refused.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

#include "text/Moment.h"

namespace newyear {

// The check of --at's form (and its one-line refusal), the same for every
// program; an empty text is no time either.
CLI::Validator MomentValidator();

// "OPTION TEXT: why", one line without the program's name; `why` is not kNone.
std::string MomentRefusalLine(std::string_view option, std::string_view text, MomentRefusal why);

}  // namespace newyear
