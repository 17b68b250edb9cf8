// The command line, read in one walk: what the run is asked to do.
#pragma once

#include <string>
#include <vector>

#include "console/given_files.h"

// The run's exit statuses, as REFERENCE.md gives them to users: every file
// given converted or passed its check (and the help and the version), one
// did not (and every run that asked for its path), a wrong command line.
constexpr int EveryFileDoneStatus = 0;
constexpr int FileFailedStatus = 1;
constexpr int WrongCommandLineStatus = 2;

// An answer in place of any conversion (the help, the version, a wrong
// command line); a check of the files given, which writes nothing; or a
// conversion of them (none given: the prompt asks for one).
enum class RunKind { Answer, Check, Convert };

struct CommandLine {
  RunKind kind;
  std::string answer;  // for an answer
  int status;          // the run's exit status, for an answer
  std::vector<const char*> files;  // in the order given
  // The lists of paths given, open, in the order given; their files follow
  // the FILEs.
  std::vector<PathList> lists;
  // The full path of the folder given to save into; empty when none was.
  std::string outputDirectory;
  // No line for a file that converted or passed, and no summary.
  bool quiet;
};

// A wrong command line is answered first, wherever the fault stands; then
// the first of the help and the version; then the check.
CommandLine ReadCommandLine(int count, const char* const* words);
// Whether the run is given files to take: FILEs, or a list of them.
bool GivesFiles(const CommandLine& command);
// Closes the lists that the command line opened.
void CloseLists(CommandLine& command);
// What is said of a list whose read failed once the run had begun.
std::string ListNotReadText(const std::string& name);
