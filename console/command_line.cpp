/*
 * Turns the words after the program's name into one CommandLine that tells the run to answer,
 * check or convert. ReadCommandLine walks the words once, KindOfWord sorts each of them, and the
 * texts kept here become the answers. A wrong word ends the walk at once through Wrong, so it wins
 * even over a help asked for before it. Nothing is printed here: the caller shows the answer and
 * ends with its status.
 */
#include "console/command_line.h"

#include <cstring>

#include "console/text_cells.h"
#include "conversion/conversion_driver.h"
#include "platform/program_host.h"
#include "trevok_version.h"

namespace {

// No line is wider than a console of 80 columns, which would wrap it. The
// help option's line is the system's own: only Windows takes "/?".
constexpr char HelpStart[] =
    "Usage: trevok2tgr [OPTION]... [FILE]...\n"
    "Converts each Trevok map package FILE, in the order given, into a TGR tile\n"
    "map and an ENL entity list of the same name in the folder that holds the\n"
    "program, or in the folder given, replacing files of those names there.\n"
    "\n"
    "Several maps at once: name them all, as in\n"
    "  trevok2tgr stage1.dat \"My Maps/stage 2.dat\"\n"
    "or select them and drop them together onto the program's icon.\n"
    "With no FILE it asks for one, typed or dropped onto its window.\n"
    "\n"
    "  -o, --output-dir FOLDER  save into FOLDER, which must exist\n"
    "  --check                  check that each FILE converts, writing nothing\n";
constexpr char HelpOptionLine[] = "  -h, --help               show this help and exit\n";
// An option of two characters, such as /?, takes exactly the room of the %s, so the description
// stays in line with the other rows.
constexpr char SystemHelpOptionLine[] = "  -h, --help, %s           show this help and exit\n";
constexpr char HelpEnd[] =
    "  --version                show the version and exit\n"
    "  --                       later words are FILEs, even one that begins with -\n"
    "\n"
    "Exit status: 0 when every FILE converted or passed the check, 1 otherwise,\n"
    "2 for a wrong command line.\n"
    "The user's guide is README.txt, beside the program.\n";

constexpr char VersionText[] =
    "Trevok-2-Tgr " TREVOK_VERSION "\n"
    "Copyright (c) 2026 the Trevok-2-Tgr authors\n"
    "License: MIT\n";

constexpr char UnknownOptionFormat[] = "trevok2tgr: unknown option '%s'; see trevok2tgr --help\n";
constexpr char CheckNeedsFileText[] =
    "trevok2tgr: --check needs at least one FILE; see trevok2tgr --help\n";
constexpr char OutputDirNeedsFolderText[] =
    "trevok2tgr: --output-dir needs a FOLDER; see trevok2tgr --help\n";
constexpr char NoOutputFolderFormat[] =
    "trevok2tgr: the output folder '%s' does not exist or is not a folder\n";
constexpr int WrongCommandLineStatus = 2;

constexpr char OutputDirOption[] = "--output-dir";
// Without the terminating null that sizeof counts: 13 - 1 = 12.
constexpr std::size_t OutputDirOptionLength = sizeof OutputDirOption - 1;

// Puts text in place of the first %s, which the format must hold. The text is copied as it is, so
// a percent sign in a user's word has no effect.
std::string FilledIn(const char* format, const std::string& text) {
  const char* mark = std::strstr(format, "%s");
  return std::string(format, mark) + text + (mark + 2);
}

std::string HelpText() {
  const std::string optionLine = SystemHelpOption == nullptr
                                     ? std::string(HelpOptionLine)
                                     : FilledIn(SystemHelpOptionLine, SystemHelpOption);
  return HelpStart + optionLine + HelpEnd;
}

// Starts afresh: files, folder and answer gathered before the fault are dropped.
CommandLine Wrong(const std::string& answer) {
  return CommandLine{RunKind::Answer, answer, WrongCommandLineStatus, {}, ""};
}

enum class Word { File, OptionsEnd, Help, Version, Check, OutputDir, OutputDirJoined, Unknown };

// The order matters: the exact options are tested before the general test for a leading dash,
// which would otherwise take them as unknown.
Word KindOfWord(const char* word, bool optionsEnded) {
  if (optionsEnded) return Word::File;
  if (std::strcmp(word, "--") == 0) return Word::OptionsEnd;
  if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) return Word::Help;
  if (SystemHelpOption != nullptr && std::strcmp(word, SystemHelpOption) == 0) return Word::Help;
  if (std::strcmp(word, "--version") == 0) return Word::Version;
  if (std::strcmp(word, "--check") == 0) return Word::Check;
  if (std::strcmp(word, OutputDirOption) == 0 || std::strcmp(word, "-o") == 0) {
    return Word::OutputDir;
  }
  // Twelve equal characters mean the word reaches at least its null at index 12, so that read
  // stays inside it. "--output-directory" has 'r' there... and ends up unknown.
  if (std::strncmp(word, OutputDirOption, OutputDirOptionLength) == 0 &&
      word[OutputDirOptionLength] == '=') {
    return Word::OutputDirJoined;
  }
  // "-" alone is a name like any other.
  if (word[0] == '-' && word[1] != '\0') return Word::Unknown;
  return Word::File;
}

// The folder as a full path, resolved once, against the working folder the
// run started in; false when it is no existing folder.
bool ResolveOutputDirectory(const char* folder, std::string& directory) {
  char fullPath[PathBufferSize];
  if (!GetFullPath(folder, fullPath, sizeof fullPath, PathUnitCapacity) ||
      !IsExistingDirectory(fullPath)) {
    return false;
  }
  // Set only after both tests pass, so a failure leaves the caller's text as it was.
  directory = fullPath;
  return true;
}

}  // namespace

// The files are the caller's own pointers, not copies, so words must outlive the result.
CommandLine ReadCommandLine(int count, const char* const* words) {
  CommandLine command{RunKind::Convert, "", 0, {}, ""};
  bool optionsEnded = false;
  bool check = false;
  for (int at = 0; at < count; ++at) {
    // Stays null for a word that names no folder; an empty text means the option came without one.
    const char* folder = nullptr;
    switch (KindOfWord(words[at], optionsEnded)) {
      case Word::File:
        command.files.push_back(words[at]);
        break;
      case Word::OptionsEnd:
        optionsEnded = true;
        break;
      case Word::Help:
        // The first answer stays, but the walk goes on, so that a later wrong word can still
        // replace it.
        if (command.answer.empty()) command.answer = HelpText();
        break;
      case Word::Version:
        if (command.answer.empty()) command.answer = VersionText;
        break;
      case Word::Check:
        check = true;
        break;
      case Word::OutputDir:
        // The folder is the next word, whatever it is; an empty one is none.
        folder = at + 1 < count ? words[++at] : "";
        break;
      case Word::OutputDirJoined:
        // Steps past the '=' too: "--output-dir=maps" gives "maps" from index 13, and
        // "--output-dir=" gives an empty text, refused below.
        folder = words[at] + OutputDirOptionLength + 1;
        break;
      case Word::Unknown:
        return Wrong(FilledIn(UnknownOptionFormat, EchoText(words[at])));
    }
    if (folder == nullptr) continue;
    // The last folder given is the one saved into; each must be one.
    if (folder[0] == '\0') return Wrong(OutputDirNeedsFolderText);
    if (!ResolveOutputDirectory(folder, command.outputDirectory)) {
      return Wrong(FilledIn(NoOutputFolderFormat, EchoText(folder)));
    }
  }
  // Judged after the walk, since a FILE may follow --check. Standing before the answer's test, it
  // makes "--check --help" a wrong command line with status 2.
  if (check && command.files.empty()) return Wrong(CheckNeedsFileText);
  // With a FILE, "--check a.dat --help" gets here: the help wins and the file is dropped.
  if (!command.answer.empty()) {
    command.kind = RunKind::Answer;
    command.status = 0;
    command.files.clear();
  } else if (check) {
    command.kind = RunKind::Check;
  }
  return command;
}
