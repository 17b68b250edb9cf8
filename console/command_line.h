// The command line, read in one walk: what the run is asked to do.
#pragma once

#include <string>
#include <vector>

// An answer in place of any conversion (the help, the version, a wrong
// command line); a check of the files given, which writes nothing; or a
// conversion of them (none given: the prompt asks for one).
enum class RunKind { Answer, Check, Convert };

struct CommandLine {
  RunKind kind;
  std::string answer;  // for an answer
  int status;          // the run's exit status, for an answer
  std::vector<const char*> files;  // in the order given
  // The full path of the folder given to save into; empty when none was.
  std::string outputDirectory;
};

// A wrong command line is answered first, wherever the fault stands; then
// the first of the help and the version; then the check.
CommandLine ReadCommandLine(int count, const char* const* words);
