/*
 * Answers two permission questions about sticky folders from lstat and stat data alone, one before
 * a link is followed and one before an entry is replaced.
 */
#include "export/FolderRules.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "export/Destination.h"

namespace newyear {

std::string RefusedLink(const std::string& path) {
  struct stat link {};
  // lstat looks at the link itself; stat would report its target and never show a link.
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return "";
  const std::string folder = SplitName(path).first;
  struct stat shared {};
  if (stat(folder.c_str(), &shared) != 0) return "";
  // Both bits are needed: a sticky folder closed to others is not a shared one.
  const bool everyonesSticky = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
  if (everyonesSticky && link.st_uid != geteuid() && link.st_uid != shared.st_uid) {
    return "it is a symbolic link another user made in a shared folder, and those are not followed";
  }
  return "";
}

bool MayReplaceInFolder(const struct stat& folder, const struct stat& entry) {
  // Without the sticky bit, ownership of the entry plays no part, and the folder's write
  // permission decides elsewhere.
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t self = geteuid();
  return self == 0 || entry.st_uid == self || folder.st_uid == self;
}

}  // namespace newyear
