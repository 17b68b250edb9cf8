#include "console/console_flow.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/path_line_editor.h"
#include "console/text_cells.h"
#include "conversion/conversion_driver.h"
#include "conversion/run_outputs.h"
#include "platform/console_io.h"
#include "platform/program_host.h"

namespace {

constexpr char Banner[] = "*** Trevok-2-Tgr ***\n";
// The echo of the path begins behind its last row.
constexpr char Prompt[] = "Type or drag & drop a file path, then press Enter:\n\n>";
constexpr char FinalWaitText[] = "\n\nPress any key to exit...\n";
// After a success: the base name twice, then the program directory.
constexpr char SavedFormat[] = "Saved %s.tgr and %s.enl in %s\n";

// No line is wider than a console of 80 columns, which would wrap it.
constexpr char HelpText[] =
    "Usage: trevok2tgr [FILE]...\n"
    "Converts each Trevok map package FILE, in the order given, into a TGR tile\n"
    "map and an ENL entity list of the same name in the folder that holds the\n"
    "program, replacing files of those names there.\n"
    "\n"
    "Several maps at once: name them all, as in\n"
    "  trevok2tgr stage1.dat \"My Maps/stage 2.dat\"\n"
    "or select them and drop them together onto the program's icon.\n"
    "With no FILE it asks for one, typed or dropped onto its window.\n"
    "\n"
    "  --help     show this help and exit (also /? on Windows)\n"
    "  --version  show the version and exit\n"
    "  --         take every word after it as a FILE, even one that begins with -\n"
    "\n"
    "Exit status: 0 when every FILE converted, 1 otherwise,\n"
    "2 for a wrong command line.\n";
constexpr char VersionText[] = "Trevok-2-Tgr " TREVOK_VERSION_TEXT "\n";
constexpr char UnknownOptionFormat[] = "trevok2tgr: unknown option '%s'; see trevok2tgr --help\n";
constexpr int WrongCommandLineStatus = 2;

using Clock = std::chrono::steady_clock;

// Keys that reach a terminal or console this soon after the outcome shows
// were not meant for the final wait: a second Enter, a held key's repeats,
// anything typed while the conversion ran.
constexpr std::chrono::milliseconds KeysDroppedAfterOutcome{500};

// Reads and drops every event that comes before the deadline.
void DropEventsUntil(const InputSource& input, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    if (!input.waitForEvent(input.context, static_cast<int>(left.count()))) continue;
    InputRecord dropped{};
    input.readEvent(input.context, dropped);
  }
}

// Any key that goes down ends the wait, modifiers included; releases do not.
// Typed input first drops what was not meant for it; a pipe's or a file's is
// taken as it comes, its end being Enter. A wait without a limit that fails
// ends it, and the run goes on to its end.
void WaitForKeyPress(const InputSource& input) {
  if (InputIsTyped()) DropEventsUntil(input, Clock::now() + KeysDroppedAfterOutcome);
  for (;;) {
    if (!input.waitForEvent(input.context, InfiniteWait)) return;
    InputRecord event{};
    input.readEvent(input.context, event);
    if (event.EventType == KeyEventType && event.Event.KeyEvent.bKeyDown != 0) return;
  }
}

// Said once, from inside the conversion, when it must wait for another.
void ShowWaitNotice() {
  WriteConsoleText("\nWaiting for another conversion in this folder to finish...");
}

// Allocated once, exactly as long as the text, and kept until the process ends.
bool SettleProgramDirectory() {
  char path[ExecutablePathCapacity] = "";
  GetExecutablePath(path, sizeof path);
  RemoveLastPathElement(path);
  if (!IsExistingDirectory(path)) return false;
  const std::size_t size = std::strlen(path) + 1;
  char* directory = static_cast<char*>(std::malloc(size));
  if (directory == nullptr) return false;
  std::memcpy(directory, path, size);
  ProgramDirectory = directory;
  return true;
}

// A format filled with texts of any length.
std::string Formatted(const char* format, const char* first, const char* second = "",
                      const char* third = "") {
  const int length = std::snprintf(nullptr, 0, format, first, second, third);
  if (length < 0) return "";
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), format, first, second, third);
  return text.data();
}

// Whether a word of the command line is a file, an option, or the "--" that
// ends the options, after which every word is a file.
enum class Word { File, OptionsEnd, Help, Version, Unknown };

Word KindOfWord(const char* word, bool optionsEnded) {
  if (optionsEnded) return Word::File;
  if (std::strcmp(word, "--") == 0) return Word::OptionsEnd;
  if (std::strcmp(word, "--help") == 0) return Word::Help;
  if (SystemHelpOption != nullptr && std::strcmp(word, SystemHelpOption) == 0) return Word::Help;
  if (std::strcmp(word, "--version") == 0) return Word::Version;
  // "-" alone is a name like any other.
  if (word[0] == '-' && word[1] != '\0') return Word::Unknown;
  return Word::File;
}

// What the command line asks for: an answer in place of any conversion, or
// the files to convert (none: the prompt asks for one).
struct CommandLine {
  std::string answer;
  int status;  // the run's when it is answered
  int files;
};

// A wrong option anywhere is answered before help or the version is.
CommandLine ReadCommandLine(int count, const char* const* words) {
  CommandLine command{"", 0, 0};
  bool optionsEnded = false;
  for (int at = 0; at < count; ++at) {
    switch (KindOfWord(words[at], optionsEnded)) {
      case Word::File:
        ++command.files;
        break;
      case Word::OptionsEnd:
        optionsEnded = true;
        break;
      case Word::Help:
        if (command.answer.empty()) command.answer = HelpText;
        break;
      case Word::Version:
        if (command.answer.empty()) command.answer = VersionText;
        break;
      case Word::Unknown:
        command.answer = Formatted(UnknownOptionFormat, EchoText(words[at]).c_str());
        command.status = WrongCommandLineStatus;
        return command;
    }
  }
  return command;
}

// Converts the file at path and shows its outcome; true when it converted.
bool ConvertAndShow(const char* path) {
  if (ConvertFile(path, ProgramDirectory)) {
    WriteConsoleText("\nFile converted successfully!\n");
    // Where the outputs went: beside the program, not where the user stands.
    const std::string name = EchoText(BaseName);
    WriteConsoleText(Formatted(SavedFormat, name.c_str(), name.c_str(),
                               EchoText(ProgramDirectory).c_str())
                         .c_str());
    return true;
  }
  // The failure may quote the path, which is shown as its echo was.
  const std::string failure = "\nError converting file -> " + EchoText(ConversionError) + "\n";
  WriteConsoleText(failure.c_str());
  if (FailureReason[0] != '\0') {
    WriteConsoleText((EchoText(FailureReason) + "\n").c_str());
  }
  return false;
}

// Each file in the order given, shown as if typed at the prompt; the run's
// status is 0 only when every one converted.
void ConvertGivenFiles(int count, const char* const* words) {
  bool optionsEnded = false;
  bool allConverted = true;
  bool first = true;
  for (int at = 0; at < count; ++at) {
    const Word kind = KindOfWord(words[at], optionsEnded);
    if (kind == Word::OptionsEnd) optionsEnded = true;
    if (kind != Word::File) continue;
    if (!first) WriteConsoleText("\n>");
    first = false;
    // Shown as a typed path's echo is; converted by its real name.
    WriteConsoleText(EchoText(words[at]).c_str());
    if (!ConvertAndShow(words[at])) allConverted = false;
    NoteRunOutputs(words[at]);
  }
  ProgramExitStatus = allConverted ? 0 : 1;
}

}  // namespace

void RunConsole() {
  const std::string path = ReadPathLine(GetConsoleInput(), GetConsoleOutput(),
                                        TextCells(std::strrchr(Prompt, '\n') + 1));
  ConvertAndShow(path.c_str());
}

int RunProgram(int count, const char* const* words) {
  if (!RegisterProgramWindowClass()) return ProgramExitStatus;
  const CommandLine command = ReadCommandLine(count, words);
  const bool answered = !command.answer.empty();
  if (answered) {
    ProgramExitStatus = command.status;
    if (WriteCommandLineAnswer(command.answer.c_str(), command.status != 0)) {
      return ProgramExitStatus;
    }
  }
  if (!SettleProgramDirectory()) {
    ShowStartupFailure("Failure setting program path", "Error");
    return ProgramExitStatus;
  }
  const bool outputReopened = OpenConsole();
  if (!HasConsole()) {
    // Nothing could be shown or waited for there. The files given are
    // converted all the same, and only the status tells; without them, or
    // for an answer, there is nothing to do.
    if (command.files > 0 && !answered) {
      ConvertGivenFiles(count, words);
    } else if (!answered) {
      ShowStartupFailure("Failure opening the console", "Error");
    }
    CloseConsole(outputReopened);
    return ProgramExitStatus;
  }
  ConversionWaitNotice = ShowWaitNotice;
  SetConsoleTitleText("Trevok_2_Tgr");
  if (answered) {
    WriteConsoleText(command.answer.c_str());
  } else {
    WriteConsoleText(Banner);
    WriteConsoleText(Prompt);
    if (command.files > 0) {
      ConvertGivenFiles(count, words);
    } else {
      RunConsole();
    }
  }
  WriteConsoleText(FinalWaitText);
  WaitForKeyPress(GetConsoleInput());
  CloseConsole(outputReopened);
  return ProgramExitStatus;
}
