// One output of the renderer. A file is written under a temporary name next
// to its final one and renamed into place only when complete, so a failure
// never leaves a broken file under the final name. "-" is standard output; an
// existing device or pipe (such as /dev/null) is written directly.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace newyear {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Throws OutputError when the temporary file cannot be created.
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Throws OutputError on a failed write (disk full, broken pipe, ...).
  void Write(const void* data, std::size_t bytes);
  // Flushes, closes and renames into place; throws OutputError on failure.
  void Commit();

  const std::string& Path() const { return path_; }
  // What is written to until Commit: for writers that must seek (video).
  int Descriptor() const { return fd_; }

 private:
  void Discard() noexcept;

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  bool toStdout_ = false;
  bool inPlace_ = false;  // an existing device or pipe, written without a temporary file
  bool committed_ = false;
};

// "-" names standard output.
bool IsStdoutPath(const std::string& path);

}  // namespace newyear
