// The paths of the command line, taken as the system takes them: the folder
// to save into, and a FILE whose name is a pattern where this system's
// shells leave patterns to the program.
#pragma once

#include <string>
#include <vector>

enum class FolderLookup {
  Found,
  Missing,  // nothing there, no folder, or a folder on the way missing or no folder
  TooLong,  // longer than the system can name
};

// The full path of the existing folder that folder names, from the working
// folder the run started in, as the system resolves it: on POSIX through the
// file system, so that ".." after a link goes where the link leads; on
// Windows as Windows itself does, by the text.
FolderLookup LookUpFolder(const char* folder, std::string& fullPath);

// True where the system's shells pass patterns on as they stand (Windows),
// so that the program expands them itself.
extern const bool NamePatternsExpanded;

enum class PatternMatch {
  NotAPattern,  // or patterns are the shell's business here
  Matched,
  NoMatch,
};

// Where path's last part holds '*' or '?' and NamePatternsExpanded: the
// files of the folder before that part whose names it matches ('*' any
// characters, '?' one), case ignored, into files in the ordinal order of
// their names, case ignored; each is the folder part as given, then the
// name. A folder part is taken as it stands, a pattern too.
PatternMatch MatchNamePattern(const char* path, std::vector<std::string>& files);
