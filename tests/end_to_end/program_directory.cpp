/*
 * Lays out a run's directories and copies executables, reporting a failed copy as false.
 */
#include "program_directory.h"

#include <filesystem>
#include <system_error>

// Both paths need root, so it must stay declared before them.
RunTree::RunTree() : program(root / "program"), work(root / "work") {
  fs::create_directory(program);
  fs::create_directory(work);
}

bool CopyExecutable(const std::string& from, const std::string& to) {
  std::error_code error;
  // Without copy options, an existing target makes this fail.
  if (!fs::copy_file(from, to, error)) return false;
  const fs::perms runnable = fs::perms::owner_all | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  fs::permissions(to, runnable, error);
  return !error;
}
