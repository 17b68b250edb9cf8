// The files that a run is given, taken one at a time as the run goes: the
// FILEs of the command line in their order, each pattern as the files it
// matches where the program expands patterns, then the lines of each list
// of paths in the order the lists were given. A list is read as it is
// taken, so that its length is bounded by nothing but the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A list of paths, one a line: UTF-8, a byte-order mark at its start
// skipped, each line ended by LF or CR LF, empty lines skipped.
struct PathList {
  std::string name;  // as given: "-" is standard input
  std::intptr_t handle;
  std::vector<char> bytes;  // read and not yet taken: from taken to held
  std::size_t taken;
  std::size_t held;
  bool started;  // its first bytes were looked at for a byte-order mark
  bool ended;
  bool failed;   // a read failed, which ended it
};

// Opens the list named as given; false when it cannot be read.
bool OpenPathList(const char* name, PathList& list);
void ClosePathList(PathList& list);

// A line is kept up to this many bytes, more than any path takes on either
// system; what follows, up to the line's end, is dropped, and the line kept
// fails as too long, as it would whole.
constexpr std::size_t LongestKeptLine = 64 * 1024;

// One file to take: its path as given, or as a pattern's match; and the
// reason line that refuses it before any copy, or null to convert it.
struct GivenFile {
  std::string path;
  const char* refusal;
};

struct GivenFiles {
  const std::vector<const char*>* words;
  std::size_t nextWord;
  // A pattern's files, in order, not yet taken.
  std::vector<std::string> matches;
  std::size_t nextMatch;
  std::vector<PathList>* lists;
  std::size_t nextList;
};

void StartGivenFiles(GivenFiles& files, const std::vector<const char*>& words,
                     std::vector<PathList>& lists);
// The next file into file; false once every FILE and every list is taken.
// Between conversions: it may allocate and read.
bool TakeGivenFile(GivenFiles& files, GivenFile& file);
