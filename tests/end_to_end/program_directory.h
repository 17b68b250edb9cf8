// A fresh temporary tree per run: the program directory that receives a copy
// of the executable (its outputs land beside it) and a working directory that
// holds the sources the user types.
#pragma once

#include <string>
#include <vector>

struct RunTree {
  std::string root;
  std::string program;  // the executable's directory
  std::string work;     // the program's working directory
};

bool MakeRunTree(RunTree& tree);
void RemoveRunTree(const RunTree& tree);

bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool ReadFileBytes(const std::string& path, std::string& bytes);
bool MakeDirectory(const std::string& path);
bool CopyExecutable(const std::string& from, const std::string& to);
bool FileExists(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> DirectoryEntries(const std::string& path);
