/*
 * Runs a test's command line under bash and hands back its exit code and output. Each object owns
 * two fresh temporary folders: the command works in one, while the script and the captured streams
 * lie in the other, so they never show up among the files a case makes. A run writes the script,
 * waits for bash to end and then reads the streams back into the result. The names in the capture
 * folder are fixed, so the next run overwrites them.
 */
#include "ShellRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace newyear::testing {

namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the six X's in place, so the name must end in them and pattern holds the real
// path afterwards.
std::string MakeFolder(const char* name) {
  std::string pattern = (fs::temp_directory_path() / name).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

// A file that cannot be opened reads as empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A case may leave a folder it made read-only (as a user other than root
// finds it): its owner may write it again, so that it can go.
void LetOwnerRemove(const fs::path& folder) {
  std::error_code ignored;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  std::error_code walking;
  // The iterator shows a folder before it steps into it, so the rights are granted just before the
  // increment needs them.
  for (fs::recursive_directory_iterator it(folder, walking), end; !walking && it != end; it.increment(walking)) {
    std::error_code type;
    // Links are passed over, since changing rights follows them and would reach folders outside
    // this one.
    if (it->is_directory(type) && !it->is_symlink(type)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
}

}  // namespace

ShellFolder::ShellFolder()
    : folder_(MakeFolder("newyear-cli-XXXXXX")), capture_(MakeFolder("newyear-cli-capture-XXXXXX")) {}

ShellFolder::~ShellFolder() {
  std::error_code ignored;
  LetOwnerRemove(folder_);
  // The overload with an error code is used because a destructor must not throw; Empty lets a
  // failure throw instead.
  fs::remove_all(folder_, ignored);
  fs::remove_all(capture_, ignored);
}

void ShellFolder::Empty() const {
  LetOwnerRemove(folder_);
  fs::remove_all(folder_);
  fs::create_directory(folder_);
}

ShellResult ShellFolder::Run(const std::string& command,
                             const std::vector<std::pair<std::string, std::string>>& variables) const {
  const std::string script = capture_ + "/run.sh";
  {
    // The block closes the stream, so the whole script is on disk before bash reads it.
    std::ofstream out(script);
    out << "cd '" << folder_ << "' || exit 99\nexport CAPTURE='" << capture_ << "'\n";
    // Within single quotes bash leaves spaces and $ alone; a value must not contain a single quote
    // itself.
    for (const auto& [name, value] : variables) out << "export " << name << "='" << value << "'\n";
    out << command << "\n";
  }
  const std::string line = "bash '" + script + "' >'" + capture_ + "/out' 2>'" + capture_ + "/err' </dev/null";
  const int status = std::system(line.c_str());  // NOLINT(cert-env33-c): the tests run shell command lines
  ShellResult result;
  // system returns a wait status, not the exit code: the code has to be unpacked from it.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(capture_ + "/out");
  result.err = ReadText(capture_ + "/err");
  return result;
}

}  // namespace newyear::testing
