// Whole files and directory listings for the suites, natively and under Wine.
// Bytes go in and out as Bytes or std::string, whichever the suite compares.
#pragma once

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "source_maker/source_bytes.h"

// A path's file opened as fopen's mode; on Windows by its UTF-16 name, so
// that a name in any language opens whatever the code page. A path given as
// text is UTF-8 (or, on POSIX, bytes).
inline std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

inline std::FILE* OpenFile(const std::string& path, const char* mode) {
  return OpenFile(std::filesystem::u8path(path), mode);
}

inline std::FILE* OpenFile(const char* path, const char* mode) {
  return OpenFile(std::string(path), mode);
}

// Makes the file at path hold exactly bytes; false when any step fails.
template <typename Path, typename ByteString>
[[nodiscard]] bool WriteFileBytes(const Path& path, const ByteString& bytes) {
  std::FILE* file = OpenFile(path, "wb");
  if (file == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The whole file at path; empty when it cannot be opened.
template <typename ByteString = Bytes, typename Path>
ByteString ReadFileBytes(const Path& path) {
  ByteString bytes;
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(file);
  return bytes;
}

// The names of the entries in directory, in UTF-8.
inline std::set<std::string> FilesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().u8string());
  }
  return names;
}

inline std::set<std::string> FilesIn(const std::string& directory) {
  return FilesIn(std::filesystem::u8path(directory));
}
