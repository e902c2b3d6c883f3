// newyear-show: the show in a desktop window until a key is pressed.
// One setting: the year the greeting names.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "backends/desktop/SdlPlatform.h"
#include "backends/desktop/StopSignals.h"
#include "core/show/Program.h"
#include "core/writing/Year.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;  // the shell's convention: 128 + signal number
constexpr const char* kProgram = "newyear-show";

}  // namespace

int main(int argc, char** argv) try {
  CLI::App app{"Plays the New Year greeting show in a desktop window until a key is pressed.", kProgram};
  std::string yearText;
  app.add_option("--year", yearText,
                 "The year the greeting names, four digits from 1000 to 9999 (default 2000, the show as it "
                 "always was): the digit writers write its digits, and nothing else changes")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return newyear::ParseYear(text) ? std::string()
                                            : "a year is four digits from 1000 to 9999, not '" + text + "'";
          },
          ""))
      ->type_name("YYYY");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << kProgram << ": " << e.what() << " (see --help)\n";
    return kExitUsage;
  }
  const std::int32_t year = yearText.empty() ? newyear::kDefinedYear : *newyear::ParseYear(yearText);

  newyear::InstallStopSignalHandlers();
  newyear::SdlPlatform platform;
  static newyear::Scene scene;  // not on the heap: the frame block is the show's one allocation
  int status = 0;
  try {
    status = newyear::RunProgram(scene, platform, year);
  } catch (const newyear::DisplayUnavailable& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kExitNoDisplay;
  }
  if (status == newyear::kExitOk && platform.StopSignal() != 0) status = kExitSignalBase + platform.StopSignal();
  return status;
} catch (const std::exception& e) {
  // Only a failed allocation while reading the options gets here.
  std::cerr << kProgram << ": " << e.what() << "\n";
  return kExitNoDisplay;
}
