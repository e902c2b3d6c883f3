// The kernel's rules for shared folders, asked before a name is used, so
// that an output refuses before the work rather than failing at its end,
// and behaves the same where the rules are switched off.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>

namespace newyear {

// The folder part and the last part of a name: "a/b" gives "a" and "b",
// "b" gives "." and "b", "/b" gives "/" and "b"; "a/" gives "a" and "".
std::pair<std::string, std::string> SplitName(const std::string& path);

// Why the symbolic link at `path` must not be followed, or "" (also when
// `path` is no link). As fs.protected_symlinks does: a link in a sticky
// folder that everyone may write, made by a user who is neither this one
// nor the folder's owner, is not followed.
std::string RefusedLink(const std::string& path);

// Whether the entry `entry` of the folder `folder` may be replaced by a
// rename: in a sticky folder only its owner, the folder's owner or root may.
bool MayReplaceInFolder(const struct stat& folder, const struct stat& entry);

}  // namespace newyear
