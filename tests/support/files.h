// Whole files and directory listings for the suites, natively and under Wine.
// Bytes go in and out as Bytes or std::string, whichever the suite compares.
#pragma once

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/source_bytes.h"

// Makes the file at path hold exactly bytes; false when any step fails.
template <typename ByteString>
[[nodiscard]] bool WriteFileBytes(const std::filesystem::path& path, const ByteString& bytes) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The whole file at path; empty when it cannot be opened.
template <typename ByteString = Bytes>
ByteString ReadFileBytes(const std::filesystem::path& path) {
  ByteString bytes;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(file);
  return bytes;
}

// The names of the entries in directory.
inline std::set<std::string> FilesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}
