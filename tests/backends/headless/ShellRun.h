// The programs as a user runs them: a bash command line in a work folder of
// its own, standard output and error captured outside it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace newyear::testing {

struct ShellResult {
  int exitCode = -1;  // -1 when bash itself was ended by a signal
  std::string out;
  std::string err;
};

class ShellFolder {
 public:
  ShellFolder();
  ~ShellFolder();
  ShellFolder(const ShellFolder&) = delete;
  ShellFolder& operator=(const ShellFolder&) = delete;

  // Runs `command` under bash in the work folder with stdin from /dev/null
  // and each variable exported; "$CAPTURE" names the capture folder, where
  // the command may keep files of its own.
  ShellResult Run(const std::string& command, const std::vector<std::pair<std::string, std::string>>& variables) const;
  // Makes the work folder empty again.
  void Empty() const;

  const std::string& Folder() const { return folder_; }
  const std::string& Capture() const { return capture_; }

 private:
  std::string folder_;
  std::string capture_;
};

}  // namespace newyear::testing
