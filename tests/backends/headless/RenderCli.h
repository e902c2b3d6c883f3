// newyear-render run as a user runs it, from bash in a fresh work folder, for
// the command-line tests of its outputs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ExportReadBack.h"

namespace newyear::testing {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    capture_ = MakeTempFolder();
  }
  void TearDown() override {
    RemoveTree(folder_);
    RemoveTree(capture_);
  }

  // Runs `command` under bash in the work folder, with "$R" naming the
  // renderer; stdout and stderr are captured outside the work folder, in
  // "$CAPTURE", where the command may put other files of its own.
  RunResult Shell(const std::string& command) const {
    const std::string script = capture_ + "/run.sh";
    std::ofstream(script) << "cd '" << folder_ << "' || exit 99\nexport R='" << NEWYEAR_RENDER << "'\nCAPTURE='"
                          << capture_ << "'\n"
                          << command << "\n";
    const std::string line = "bash '" + script + "' >'" + capture_ + "/out' 2>'" + capture_ + "/err' </dev/null";
    const int status = std::system(line.c_str());  // NOLINT(cert-env33-c): the test runs shell command lines
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(capture_ + "/out");
    result.err = ReadText(capture_ + "/err");
    return result;
  }
  RunResult Render(const std::string& arguments) const { return Shell("\"$R\" " + arguments); }

  std::string folder_;
  std::string capture_;
};

}  // namespace newyear::testing
