// The words that start a program under strace, for a test that injects
// faults into its calls.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

constexpr char StracePath[] = "/usr/bin/strace";

// LeakSanitizer cannot run under ptrace and fails the traced program's exit:
// a sanitized program traced here runs without it, its other checks kept.
inline std::vector<std::string> StraceWords(const std::vector<std::string>& options) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string kept = sanitizer != nullptr ? sanitizer : "";
  std::vector<std::string> words = {StracePath, "-f",  "-qq", "-o", "/dev/null", "-E",
                                    "ASAN_OPTIONS=" + kept + ":detect_leaks=0"};
  words.insert(words.end(), options.begin(), options.end());
  return words;
}
