// A fresh temporary tree per run: the program directory that receives a copy
// of the executable (its outputs land beside it) and a working directory that
// holds the sources the user types. Removed with all it holds at its end.
#pragma once

#include <string>

#include "tests/support/temporary_directory.h"

struct RunTree {
  RunTree();

  TemporaryDirectory root;
  std::string program;  // the executable's directory
  std::string work;     // the program's working directory
};

// Copies the executable at from to to, runnable there.
bool CopyExecutable(const std::string& from, const std::string& to);
