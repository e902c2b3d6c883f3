#include "backends/desktop/ResourceShortage.h"

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

#include "cli/Translate.h"

namespace newyear {

namespace {

// Appends to a fixed buffer, always NUL-terminated, cutting what does not fit.
class FixedText {
 public:
  FixedText(char* text, std::size_t size) : text_(text), size_(size) {
    if (size_ > 0) text_[0] = '\0';
  }
  FixedText& operator<<(const char* part) {
    while (*part != '\0' && used_ + 1 < size_) text_[used_++] = *part++;
    if (size_ > 0) text_[used_] = '\0';
    return *this;
  }
  FixedText& operator<<(std::uint64_t number) {
    std::array<char, 24> digits{};
    std::size_t n = digits.size() - 1;
    do {
      digits[--n] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0 && n > 0);
    return *this << &digits[n];
  }
  // `pattern` with its %1% replaced by `number` ("%%" is a percent sign).
  FixedText& Fill(const char* pattern, std::uint64_t number) {
    for (const char* p = pattern; *p != '\0'; ++p) {
      if (p[0] == '%' && p[1] == '1' && p[2] == '%') {
        *this << number;
        p += 2;
      } else if (p[0] == '%' && p[1] == '%') {
        *this << "%";
        ++p;
      } else {
        const char one[2] = {*p, '\0'};
        *this << one;
      }
    }
    return *this;
  }

 private:
  char* text_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Whether kDescriptorsToSpare more descriptors can be opened; `tableFull`
// tells the system's limit (ENFILE) from the process's own.
bool DescriptorsToSpare(bool& tableFull) {
  std::array<int, kDescriptorsToSpare> opened{};
  int count = 0;
  bool enough = true;
  for (; count < kDescriptorsToSpare; ++count) {
    opened[static_cast<std::size_t>(count)] = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (opened[static_cast<std::size_t>(count)] < 0) {
      // No standard input to copy: any open file shows the same.
      if (errno == EBADF) opened[static_cast<std::size_t>(count)] = open("/", O_RDONLY | O_CLOEXEC);
      if (opened[static_cast<std::size_t>(count)] < 0) {
        enough = errno != EMFILE && errno != ENFILE;
        tableFull = errno == ENFILE;
        break;
      }
    }
  }
  for (int k = 0; k < count; ++k) close(opened[static_cast<std::size_t>(k)]);
  return enough;
}

// Whether kMemoryToSpare more bytes of writable memory can be mapped (not
// touched, so nothing is committed: the limits on address space and data
// are what say no).
bool MemoryToSpare() {
  void* block = mmap(nullptr, kMemoryToSpare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return errno != ENOMEM;
  munmap(block, kMemoryToSpare);
  return true;
}

bool Limited(int resource, rlim_t& limit) {
  rlimit now{};
  if (getrlimit(resource, &now) != 0 || now.rlim_cur == RLIM_INFINITY) return false;
  limit = now.rlim_cur;
  return true;
}

// The causes' wording, English until TranslateResourceShortage: a handler of a
// fatal signal reads them and cannot look anything up. Nothing here allocates
// before main, where a tight memory limit would end the program unheard.
struct ShortageWording {
  const char* memory = ForTranslation("not enough memory");
  const char* addressSpace = ForTranslation("not enough memory (the address space is limited to %1% KiB: ulimit -v)");
  const char* dataSegment = ForTranslation("not enough memory (the data segment is limited to %1% KiB: ulimit -d)");
  const char* tableFull = ForTranslation("no file descriptor to spare (the system's open-file table is full)");
  const char* descriptors = ForTranslation("no file descriptor to spare");
  const char* descriptorLimit = ForTranslation("no file descriptor to spare (at most %1% open: ulimit -n)");
};
ShortageWording wording;
std::array<std::string, 6> translatedWording;  // what `wording` leads to once translated

}  // namespace

void TranslateResourceShortage() {
  const std::array<const char**, 6> texts{&wording.memory,      &wording.addressSpace, &wording.dataSegment,
                                          &wording.tableFull,   &wording.descriptors,  &wording.descriptorLimit};
  if (!translatedWording[0].empty()) return;
  try {
    for (std::size_t k = 0; k < texts.size(); ++k) translatedWording[k] = Translate(*texts[k]);
  } catch (const std::bad_alloc&) {
    return;  // English it is
  }
  for (std::size_t k = 0; k < texts.size(); ++k) *texts[k] = translatedWording[k].c_str();
}

bool DescribeResourceShortage(char* text, std::size_t size) {
  FixedText out(text, size);
  rlim_t limit = 0;
  if (!MemoryToSpare()) {
    if (Limited(RLIMIT_AS, limit)) {
      out.Fill(wording.addressSpace, static_cast<std::uint64_t>(limit / 1024));
    } else if (Limited(RLIMIT_DATA, limit)) {
      out.Fill(wording.dataSegment, static_cast<std::uint64_t>(limit / 1024));
    } else {
      out << wording.memory;
    }
    return true;
  }
  bool tableFull = false;
  if (!DescriptorsToSpare(tableFull)) {
    if (tableFull) {
      out << wording.tableFull;
    } else if (Limited(RLIMIT_NOFILE, limit)) {
      out.Fill(wording.descriptorLimit, static_cast<std::uint64_t>(limit));
    } else {
      out << wording.descriptors;
    }
    return true;
  }
  return false;
}

bool UseAlternateSignalStack() {
  static std::array<char, std::size_t{64} * 1024> stack{};
  static const bool given = [] {
    stack_t alternate{};
    alternate.ss_sp = stack.data();
    alternate.ss_size = stack.size();
    return sigaltstack(&alternate, nullptr) == 0;
  }();
  return given;
}

std::string ResourceShortage() {
  TranslateResourceShortage();
  std::array<char, 400> text{};  // room for a translation's two-byte letters
  return DescribeResourceShortage(text.data(), text.size()) ? std::string(text.data()) : std::string();
}

}  // namespace newyear
