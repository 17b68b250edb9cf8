#include "platform/given_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

// realpath resolves each link as it meets it, so "link/.." is the folder
// that holds the link's target, and it fails for a part that is missing or
// no folder.
FolderLookup LookUpFolder(const char* folder, std::string& fullPath) {
  char resolved[PATH_MAX];
  if (folder[0] == '\0') return FolderLookup::Missing;
  if (realpath(folder, resolved) == nullptr) {
    return errno == ENAMETOOLONG ? FolderLookup::TooLong : FolderLookup::Missing;
  }
  struct stat status;
  if (stat(resolved, &status) != 0 || !S_ISDIR(status.st_mode)) return FolderLookup::Missing;
  fullPath = resolved;
  return FolderLookup::Found;
}

// The shell has expanded every pattern it was given, and a name may hold '*'.
const bool NamePatternsExpanded = false;

PatternMatch MatchNamePattern(const char*, std::vector<std::string>&) {
  return PatternMatch::NotAPattern;
}
