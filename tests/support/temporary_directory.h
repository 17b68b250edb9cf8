// A fresh directory under the system's temporary directory, removed with its
// content when the test ends; the program directory and the working directory
// set to one while a scope lasts.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "conversion/conversion_driver.h"

namespace fs = std::filesystem;

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    static std::atomic<unsigned> serial{0};
    // Suites run side by side: a name another process has taken is passed over.
    do {
      const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
      path_ = fs::temp_directory_path() /
              ("trevok-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    } while (!fs::create_directory(path_));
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

// A run that has saved nothing yet, into the program's folder, or into a
// folder the user named.
inline RunRecord ProgramFolderRun() {
  RunRecord run;
  StartRun(run, ProgramDirectory, true);
  return run;
}

inline RunRecord NamedFolderRun(const char* folder) {
  RunRecord run;
  StartRun(run, folder, false);
  return run;
}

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
