// Preloaded into newyear-show by the tests: every request for exactly one
// frame block (64,100 bytes) fails, as on a machine whose heap is full.
#include <cerrno>
#include <cstddef>

#include "display/Platform.h"

extern "C" {

void* __libc_malloc(std::size_t bytes);  // glibc's own allocator, under the public name

__attribute__((visibility("default"))) void* malloc(std::size_t bytes) {
  if (bytes == newyear::kFrameBlockBytes) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(bytes);
}

}  // extern "C"
