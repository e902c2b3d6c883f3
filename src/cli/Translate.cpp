#include "cli/Translate.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>

#if !defined(NEWYEAR_LOCALE_FROM_PROGRAM) || !defined(NEWYEAR_LOCALE_DIR)
#error "the catalogues' folders come from the CMake install layout"
#endif

namespace newyear {

std::string CatalogueFolder(const std::string& program) {
  const std::filesystem::path folder =
      (std::filesystem::path(program).parent_path() / NEWYEAR_LOCALE_FROM_PROGRAM).lexically_normal();
  std::error_code error;
  // A program run from an unlinked file or through a path the kernel cannot
  // name ("... (deleted)") falls back on the configured folder.
  if (!std::filesystem::is_directory(folder, error)) return NEWYEAR_LOCALE_DIR;
  return folder.string();
}

void StartTranslations() {
  // Messages and the character set follow the user; LC_NUMERIC and the rest
  // stay "C", so that numbers are read and written one way everywhere.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string folder = error ? std::string(NEWYEAR_LOCALE_DIR) : CatalogueFolder(program.string());
  bindtextdomain(kTextDomain, folder.c_str());
  textdomain(kTextDomain);
}

}  // namespace newyear
