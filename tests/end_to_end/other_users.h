// Runs as other users, as CI runs as root: setpriv with a user's numeric
// ids and no supplementary groups, over files given to that user first. A
// run that needs another user fails where users cannot be switched.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

constexpr char SetprivPath[] = "/usr/bin/setpriv";
// The ordinary user of the runs that root's rights would spoil: nobody.
constexpr unsigned OtherUserId = 65534;

// Use under ASSERT_NO_FATAL_FAILURE.
inline void AssertUsersCanBeSwitched() {
  ASSERT_EQ(geteuid(), 0u) << "these runs switch users with setpriv, which takes root";
  ASSERT_TRUE(std::filesystem::exists(SetprivPath)) << "setpriv is missing: install util-linux";
}

inline std::vector<std::string> AsUser(unsigned id, const std::vector<std::string>& command) {
  const std::string ids = std::to_string(id);
  std::vector<std::string> words = {SetprivPath, "--reuid=" + ids, "--regid=" + ids,
                                    "--clear-groups", "--"};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

inline bool GiveTo(const std::string& path, unsigned id, mode_t mode) {
  return chown(path.c_str(), id, id) == 0 && chmod(path.c_str(), mode) == 0;
}
