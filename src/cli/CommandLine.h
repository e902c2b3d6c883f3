// Every program reads its command line the same way: CLI11 parses it, and
// its help, its version and its refusals become what the program prints and
// the status it ends with.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace newyear {

inline constexpr int kExitUsage = 2;

struct ParseOutcome {
  bool run = false;  // false: end at once with `status`
  int status = 0;
  std::string output;  // for standard output: the help or the version
  std::string error;   // one line for standard error, "program: ... (see --help)", without its newline
};

// --version, printing "program version".
void AddVersionFlag(CLI::App& app, std::string_view program, std::string_view version);

// Parses `argv` with `app`; help and version become `output`, a refusal
// (CLI11's or a callback's) the one line of `error` and status 2.
ParseOutcome ParseArguments(CLI::App& app, int argc, const char* const* argv, std::string_view program);

// The columns a help written to `descriptor` is wrapped to: the terminal's
// width (at least 40), or 80 where it is no terminal.
std::size_t HelpWidth(int descriptor);

// The help of `app` as ParseArguments gives it, wrapped to `width` columns.
std::string HelpText(CLI::App& app, std::size_t width);

// The line of a usage error found after parsing: "program: message (see --help)".
std::string UsageLine(std::string_view program, std::string_view message);

// Counts are decimal digits only, min..max; the number passes on without its
// leading zeros, so that CLI11 never reads "010" as octal.
CLI::Validator CountValidator(std::int64_t min, std::int64_t max);

// Declares --year YYYY on `app`, checked while parsing, into `year` as given
// (empty when the option is not given).
CLI::Option* AddYearOption(CLI::App& app, std::string& year);

}  // namespace newyear
