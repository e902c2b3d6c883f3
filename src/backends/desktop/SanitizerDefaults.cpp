// Settings for AddressSanitizer builds of the programs that start SDL's video.
// SDL keeps some memory of its own and of the libraries it loads (D-Bus,
// Mesa) until the process ends; those blocks are not ours to free, so leak
// reports whose allocation passes through SDL are suppressed. LeakSanitizer
// sees a stack through those libraries only with the slow unwinder.
#if defined(__SANITIZE_ADDRESS__)

extern "C" {

__attribute__((visibility("default"))) const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

// Quiet about the suppressions, so that the programs' own output stays as it is.
__attribute__((visibility("default"))) const char* __lsan_default_options() { return "print_suppressions=0"; }

__attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

}  // extern "C"

#endif
