// Settings for AddressSanitizer builds of the programs that start SDL's video.
// SDL and the libraries it loads (D-Bus, Mesa) keep some memory until the
// process ends; those blocks are not ours to free, so leak reports whose
// allocation was made inside one of those libraries are suppressed.
//
// The default fast unwinder records reliably only the allocation's first
// caller, so the suppressions name the library that called malloc. (The
// slow unwinder, which would see the whole stack, hangs in the frames of
// the code Mesa's llvmpipe compiles at run time.) So that such a caller is
// still known by name when the report is written at exit, the window keeps
// every library loaded in these builds (SdlPlatform's KeepLibrariesLoaded).
#if defined(__SANITIZE_ADDRESS__)

extern "C" {

// Quiet about the suppressions, so that the programs' own output stays as it is.
__attribute__((visibility("default"))) const char* __lsan_default_options() { return "print_suppressions=0"; }

__attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libSDL2-2.0.so\n"
         "leak:libdbus-1.so\n"
         "leak:swrast_dri.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libLLVM-\n";
}

}  // extern "C"

#endif
