#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <cwchar>

#include "console/console_flow.h"
#include "platform/windows/program_instance.h"
#include "platform/windows/wide_text.h"

HINSTANCE ProgramInstance = nullptr;

namespace {

// A command line holds at most 32767 units: its words as UTF-8 take at most
// three bytes a unit and a terminator each, and there are fewer words than units.
constexpr std::size_t CommandLineUnits = 32768;
char ArgumentText[CommandLineUnits * 4];
char* Arguments[CommandLineUnits];

// The words after the program's own name, split by the shell's rules from
// the command line in UTF-16, as Explorer passes the files dropped onto the
// icon. The buffers hold every word of the longest command line; kept until
// the process ends.
int TakeArguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return 0;
  int taken = 0;
  std::size_t used = 0;
  for (int word = 1; word < count && taken < static_cast<int>(CommandLineUnits); ++word) {
    const std::size_t length = std::wcslen(words[word]);
    if (!NarrowText(words[word], length, ArgumentText + used, sizeof ArgumentText - used)) break;
    Arguments[taken++] = ArgumentText + used;
    used += std::strlen(ArgumentText + used) + 1;
  }
  LocalFree(words);
  return taken;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  ProgramInstance = instance;
  const int count = TakeArguments();
  return RunProgram(count, Arguments);
}
