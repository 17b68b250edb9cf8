// The bytes of a shipped program, read whole, and what may not stand in them.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<char> ReadShippedFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool Holds(const std::vector<char>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A build folder's path in a program would make its bytes depend on where it
// was built. Each is looked for with the folder under it that such a path
// would name, so that a short clone path cannot match by chance.
struct BuildFolder {
  const char* what;
  const char* path;
};

inline std::vector<BuildFolder> BuildFolders() {
  return {{"conversion sources", TREVOK_SOURCE_DIR "/conversion/"},
          {"console sources", TREVOK_SOURCE_DIR "/console/"},
          {"platform sources", TREVOK_SOURCE_DIR "/platform/"},
          {"build folder", TREVOK_BINARY_DIR "/"}};
}
