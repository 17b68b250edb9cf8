// How a suite starts a program of this build: by its path, or, when the
// build's programs are for another processor, behind the emulator that runs
// them (TREVOK_PROGRAM_RUNNER, from tests/CMakeLists.txt: words separated by
// spaces, empty for none).
#pragma once

#include <string>
#include <vector>

constexpr char ProgramRunner[] = TREVOK_PROGRAM_RUNNER;

// Emulated programs take longer for everything, so their drivers give them
// wider margins.
constexpr bool ProgramIsEmulated = sizeof ProgramRunner > 1;

// The words before a program's path: the runner's, when there is one; the
// first is the emulator's own path.
inline std::vector<std::string> RunnerWords() {
  std::vector<std::string> words;
  std::string word;
  for (const char* c = ProgramRunner;; ++c) {
    if (*c != ' ' && *c != '\0') {
      word += *c;
      continue;
    }
    if (!word.empty()) words.push_back(word);
    word.clear();
    if (*c == '\0') return words;
  }
}

// The command that starts program with arguments.
inline std::vector<std::string> ProgramCommand(const std::string& program,
                                               const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> command = RunnerWords();
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}
