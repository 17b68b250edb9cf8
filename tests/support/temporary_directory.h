// A fresh directory under the system's temporary directory, removed with its
// content when the test ends, and whole-file byte helpers around it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "conversion/conversion_driver.h"
#include "tests/support/source_bytes.h"

namespace fs = std::filesystem;

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() /
            ("trevok-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    fs::create_directories(path_);
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    // Read-only files would refuse to go on Windows.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const fs::path& path() const { return path_; }
  // The directory's text, without a trailing separator.
  std::string text() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// A fresh directory that ProgramDirectory names while it lives.
class TemporaryProgramDirectory : public TemporaryDirectory {
 public:
  TemporaryProgramDirectory() : text_(text()) { ProgramDirectory = text_.c_str(); }
  ~TemporaryProgramDirectory() { ProgramDirectory = nullptr; }

 private:
  std::string text_;
};

// Makes directory the working directory until the end of the scope.
class WorkingDirectoryAt {
 public:
  explicit WorkingDirectoryAt(const fs::path& directory) : before_(fs::current_path()) {
    fs::current_path(directory);
  }
  ~WorkingDirectoryAt() { fs::current_path(before_); }
  WorkingDirectoryAt(const WorkingDirectoryAt&) = delete;
  WorkingDirectoryAt& operator=(const WorkingDirectoryAt&) = delete;

 private:
  fs::path before_;
};

inline void WriteFileBytes(const fs::path& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  ASSERT_EQ(std::fclose(file), 0);
}

inline Bytes ReadFileBytes(const fs::path& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(file);
  return bytes;
}
