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

// A build folder's path in a program would make its bytes depend on where it was built.
struct BuildFolder {
  const char* what;
  const char* path;
};

inline std::vector<BuildFolder> BuildFolders() {
  return {{"source folder", TREVOK_SOURCE_DIR}, {"build folder", TREVOK_BINARY_DIR}};
}
