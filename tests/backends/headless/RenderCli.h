// newyear-render run as a user runs it, from bash in a fresh work folder, for
// the command-line tests of its outputs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ExportReadBack.h"
#include "ShellRun.h"

namespace newyear::testing {

using RunResult = ShellResult;

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderCli : public ::testing::Test {
 protected:
  // Runs `command` under bash in the work folder, with "$R" naming the
  // renderer; stdout and stderr are captured outside the work folder, in
  // "$CAPTURE", where the command may put other files of its own.
  RunResult Shell(const std::string& command) const { return work_.Run(command, {{"R", NEWYEAR_RENDER}}); }
  RunResult Render(const std::string& arguments) const { return Shell("\"$R\" " + arguments); }

  ShellFolder work_;
  const std::string& folder_ = work_.Folder();
  const std::string& capture_ = work_.Capture();
};

}  // namespace newyear::testing
