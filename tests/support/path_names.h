// The names of sources that the suites run through every way a path comes
// in: letters beyond ASCII from several scripts, wide ones, one past the
// first plane, a decomposed one, a bidirectional control; and, for POSIX
// alone, a name that is not UTF-8 at all.
#pragma once

#include <string>
#include <vector>

struct PathName {
  const char* name;
  std::string folder;    // UTF-8 (or bytes), empty for none
  std::string fileName;  // UTF-8 (or bytes)
  // Where its bytes are no UTF-8: only a POSIX name can be so.
  bool bytesOnly;
  // Two cells of one emoji, which Wine's console draws as two U+FFFD.
  bool emoji;
};

inline const std::vector<PathName>& PathNames() {
  static const std::vector<PathName> names = {
      {"Latin", "", "K\xC3\xA4rte 1.dat", false, false},
      {"Cyrillic", "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B",
       "\xD1\x83\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C 2.dat", false, false},
      {"Wide", "\xE5\x9C\xB0\xE5\x9B\xB3",
       "\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xBC\xE3\x82\xB8" "3.dat", false, false},
      {"Emoji", "", "Spiel \xF0\x9F\x8E\xAE.dat", false, true},
      {"Decomposed", "", "e\xCC\x81tape 4.dat", false, false},
      {"Latin1Bytes", "", "Kr\xE9te 5.dat", true, false},
      {"Bidirectional", "", "abc\xE2\x80\xAE" "fed.dat", false, false},
  };
  return names;
}

// The names that Windows can give: all but those that are no UTF-8.
inline std::vector<PathName> WindowsPathNames() {
  std::vector<PathName> names;
  for (const PathName& name : PathNames()) {
    if (!name.bytesOnly) names.push_back(name);
  }
  return names;
}

// The name less every byte beyond ASCII: what the program converted in place
// of the real one before it took such letters.
inline std::string AsciiOnly(const std::string& text) {
  std::string kept;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) kept += c;
  }
  return kept;
}

// The file name without its last extension, as the outputs are named.
inline std::string BaseNameOf(const std::string& fileName) {
  return fileName.substr(0, fileName.rfind('.'));
}
