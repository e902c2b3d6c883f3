// Preloaded into newyear-show by the tests: every request for exactly one
// frame block (64,100 bytes) fails, as on a machine whose heap is full.
// Everything else goes on to the allocator the program would have used:
// AddressSanitizer's in a sanitizer build, otherwise glibc's.
#include <cerrno>
#include <cstddef>

#include "machine/Platform.h"

extern "C" {

// The names glibc and AddressSanitizer give their allocators.
void* __libc_malloc(std::size_t bytes);  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
void* __interceptor_malloc(std::size_t bytes) __attribute__((weak));

__attribute__((visibility("default"))) void* malloc(std::size_t bytes) {
  if (bytes == newyear::kFrameBlockBytes) {
    errno = ENOMEM;
    return nullptr;
  }
  if (__interceptor_malloc != nullptr) return __interceptor_malloc(bytes);
  return __libc_malloc(bytes);
}

}  // extern "C"
