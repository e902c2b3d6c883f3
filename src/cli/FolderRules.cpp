/*
 * Judges links and directory entries by their owner and the folder's mode bits, while SplitName
 * works on the text of a name alone.
 */
#include "cli/FolderRules.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "cli/Translate.h"

namespace newyear {

std::pair<std::string, std::string> SplitName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  std::size_t end = slash;
  while (end > 0 && path[end - 1] == '/') --end;  // "a//b" is "a/b"
  // For "//b" end has dropped to 0, and the folder is "/" instead of an empty string.
  return {end == 0 ? "/" : path.substr(0, end), path.substr(slash + 1)};
}

std::string RefusedLink(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return "";
  const std::string folder = SplitName(path).first;
  struct stat shared {};
  if (stat(folder.c_str(), &shared) != 0) return "";
  // Both bits are needed: mode 1777 counts as shared, while 1755 and 0777 do not, and a link there
  // is not refused.
  const bool everyonesSticky = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
  if (everyonesSticky && link.st_uid != geteuid() && link.st_uid != shared.st_uid) {
    return Translate("it is a symbolic link another user made in a shared folder, and those are not followed");
  }
  return "";
}

bool MayReplaceInFolder(const struct stat& folder, const struct stat& entry) {
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t self = geteuid();
  return self == 0 || entry.st_uid == self || folder.st_uid == self;
}

}  // namespace newyear
