/*
 * Turns the words of the command line into one CommandLine in a single walk: KindOfWord classifies
 * a word, and ReadCommandLine acts on it, taking the following word too where an option's value
 * stands apart. A fault leaves the walk at once through Wrong, while the help, the version and the
 * check are only noted and settled after the last word, so that a later fault still outranks them.
 * Lists are opened and folders resolved during the walk, before any file is converted. A command
 * returned for a conversion or a check may hold open lists, which the caller must close with
 * CloseLists.
 */
#include "console/command_line.h"

#include <cstring>

#include "console/text_cells.h"
#include "conversion/conversion_driver.h"
#include "platform/given_paths.h"
#include "platform/program_host.h"
#include "trevok_version.h"

namespace {

// No line is wider than a console of 80 columns, which would wrap it, and
// the help with the final wait's lines fits a console of 24 rows. The help
// option's line is the system's own: only Windows takes "/?".
constexpr char HelpStart[] =
    "Usage: trevok2tgr [OPTION]... [FILE]...\n"
    "Converts each Trevok map package FILE in turn into a TGR tile map and an ENL\n"
    "entity list of its name beside the program, or in the folder given, replacing\n"
    "files of those names there. With no FILE it asks for one, typed or dropped.\n"
    "Several at once: trevok2tgr stage1.dat \"My Maps/stage 2.dat\", or drop them\n"
    "together onto the program's icon. In a shell or a script it writes a line\n"
    "for each FILE, failures on standard error, and waits for nothing.\n";
// Where the program, not the shell, expands patterns.
constexpr char PatternsText[] =
    "In the last part of a FILE, * and ? match the names of files in its folder.\n";
constexpr char OptionsStart[] =
    "\n"
    "  -o, --output-dir FOLDER  save into FOLDER, which must exist\n"
    "  --files-from LIST        also take each line of LIST as a FILE (- is stdin)\n"
    "  -q, --quiet              no line for a file that converted or passed\n"
    "  --check                  check that each FILE converts, writing nothing\n";
constexpr char HelpOptionLine[] = "  -h, --help               show this help and exit\n";
// The gap after %s suits an option of two characters, such as "/?"; a longer one would push the
// description out of line with the others.
constexpr char SystemHelpOptionLine[] = "  -h, --help, %s           show this help and exit\n";
constexpr char HelpEnd[] =
    "  --version                show the version and exit\n"
    "  --                       later words are FILEs, even one that begins with -\n"
    "\n"
    "The guide is README.txt beside the program; REFERENCE.md there gives every\n"
    "message, exit status and limit.\n";

constexpr char VersionText[] =
    "Trevok-2-Tgr " TREVOK_VERSION "\n"
    "Copyright (c) 2026 the Trevok-2-Tgr authors\n"
    "License: MIT\n";

constexpr char UnknownOptionFormat[] = "trevok2tgr: unknown option '%s'; see trevok2tgr --help\n";
constexpr char CheckNeedsFileText[] =
    "trevok2tgr: --check needs at least one FILE; see trevok2tgr --help\n";
constexpr char OutputDirNeedsFolderText[] =
    "trevok2tgr: --output-dir needs a FOLDER; see trevok2tgr --help\n";
constexpr char FilesFromNeedsListText[] =
    "trevok2tgr: --files-from needs a LIST; see trevok2tgr --help\n";
constexpr char NoOutputFolderFormat[] =
    "trevok2tgr: the output folder '%s' does not exist or is not a folder\n";
constexpr char OutputFolderTooLongFormat[] =
    "trevok2tgr: the output folder '%s' is too long for the files saved there\n";
constexpr char ListNotReadFormat[] = "trevok2tgr: the list '%s' cannot be read\n";

constexpr char OutputDirOption[] = "--output-dir";
// The size of the array counts the terminating zero, so one is taken off: "--output-dir" gives 12.
constexpr std::size_t OutputDirOptionLength = sizeof OutputDirOption - 1;
constexpr char ShortOutputDirOption[] = "-o";
constexpr std::size_t ShortOutputDirOptionLength = sizeof ShortOutputDirOption - 1;
constexpr char FilesFromOption[] = "--files-from";
constexpr std::size_t FilesFromOptionLength = sizeof FilesFromOption - 1;

// Replaces the first %s and copies the rest as it stands, so a percent sign in the text has no
// effect. The format must hold a %s: without one, mark would be null and the pointers built from
// it invalid.
std::string FilledIn(const char* format, const std::string& text) {
  const char* mark = std::strstr(format, "%s");
  return std::string(format, mark) + text + (mark + 2);
}

std::string HelpText() {
  const std::string optionLine = SystemHelpOption == nullptr
                                     ? std::string(HelpOptionLine)
                                     : FilledIn(SystemHelpOptionLine, SystemHelpOption);
  return HelpStart + std::string(NamePatternsExpanded ? PatternsText : "") + OptionsStart +
         optionLine + HelpEnd;
}

// Whatever the command line had opened is closed: a wrong one converts nothing.
CommandLine Wrong(CommandLine& command, const std::string& answer) {
  // The command returned holds no lists, so the caller could not close the ones opened so far
  // through it.
  CloseLists(command);
  return CommandLine{RunKind::Answer, answer, WrongCommandLineStatus, {}, {}, "", false};
}

// Joined with '=' to its long form, or, for the short form, written right
// after it, as GNU's option parsers take them.
bool IsJoined(const char* word, const char* option, std::size_t length, bool withEquals) {
  if (std::strncmp(word, option, length) != 0) return false;
  // The comparison has matched length characters, so word[length] is at worst the terminating
  // zero. In "--output-dir=out" it is the '=' at index 12; in "-oout" it is the 'o' at index 2.
  return withEquals ? word[length] == '=' : word[length] != '\0';
}

// An option that takes a value has a kind for each place the value can stand: the next word,
// behind '=' (Joined), or right behind the short option (Attached).
enum class Word {
  File,
  OptionsEnd,
  Help,
  Version,
  Check,
  Quiet,
  OutputDir,
  OutputDirJoined,
  OutputDirAttached,
  FilesFrom,
  FilesFromJoined,
  Unknown,
};

// The test for an unknown option must stay behind all the named ones, since it takes any longer
// word that begins with '-'. "--output-dirs" ends there, having no '=' at index 12, but "-out" is
// the short option with the folder "ut".
Word KindOfWord(const char* word, bool optionsEnded) {
  // After "--" even a second "--" is a FILE.
  if (optionsEnded) return Word::File;
  if (std::strcmp(word, "--") == 0) return Word::OptionsEnd;
  if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) return Word::Help;
  if (SystemHelpOption != nullptr && std::strcmp(word, SystemHelpOption) == 0) return Word::Help;
  if (std::strcmp(word, "--version") == 0) return Word::Version;
  if (std::strcmp(word, "--check") == 0) return Word::Check;
  if (std::strcmp(word, "--quiet") == 0 || std::strcmp(word, "-q") == 0) return Word::Quiet;
  if (std::strcmp(word, OutputDirOption) == 0 || std::strcmp(word, ShortOutputDirOption) == 0) {
    return Word::OutputDir;
  }
  if (IsJoined(word, OutputDirOption, OutputDirOptionLength, true)) return Word::OutputDirJoined;
  if (IsJoined(word, ShortOutputDirOption, ShortOutputDirOptionLength, false)) {
    return Word::OutputDirAttached;
  }
  if (std::strcmp(word, FilesFromOption) == 0) return Word::FilesFrom;
  if (IsJoined(word, FilesFromOption, FilesFromOptionLength, true)) return Word::FilesFromJoined;
  // "-" alone is a name like any other.
  if (word[0] == '-' && word[1] != '\0') return Word::Unknown;
  return Word::File;
}

// The folder as a full path, resolved once, against the working folder the
// run started in, as the system resolves it; the answer that refuses it, or
// an empty one.
std::string ResolveOutputDirectory(const char* folder, std::string& directory) {
  std::string fullPath;
  switch (LookUpFolder(folder, fullPath)) {
    case FolderLookup::Found:
      break;
    case FolderLookup::Missing:
      return FilledIn(NoOutputFolderFormat, EchoText(folder));
    case FolderLookup::TooLong:
      return FilledIn(OutputFolderTooLongFormat, EchoText(folder));
  }
  // The folder exists, but its path leaves too little room for the files saved in it, so it gets
  // the same answer as a path that is itself too long.
  if (!OutputFolderTakesFiles(fullPath.c_str())) {
    return FilledIn(OutputFolderTooLongFormat, EchoText(folder));
  }
  // Set only on success: a refused folder leaves the caller's directory as it was.
  directory = fullPath;
  return "";
}

}  // namespace

CommandLine ReadCommandLine(int count, const char* const* words) {
  CommandLine command{RunKind::Convert, "", 0, {}, {}, "", false};
  bool optionsEnded = false;
  bool check = false;
  for (int at = 0; at < count; ++at) {
    const char* folder = nullptr;
    const char* list = nullptr;
    switch (KindOfWord(words[at], optionsEnded)) {
      case Word::File:
        command.files.push_back(words[at]);
        break;
      case Word::OptionsEnd:
        optionsEnded = true;
        break;
      case Word::Help:
        // The first answer stays: "--version --help" shows the version.
        if (command.answer.empty()) command.answer = HelpText();
        break;
      case Word::Version:
        if (command.answer.empty()) command.answer = VersionText;
        break;
      case Word::Check:
        check = true;
        break;
      case Word::Quiet:
        command.quiet = true;
        break;
      case Word::OutputDir:
        // The folder is the next word, whatever it is; an empty one is none.
        folder = at + 1 < count ? words[++at] : "";
        break;
      case Word::OutputDirJoined:
        // One more than the option's length steps over the '='. "--output-dir=" leaves an empty
        // folder, refused below just as a missing word is.
        folder = words[at] + OutputDirOptionLength + 1;
        break;
      case Word::OutputDirAttached:
        // Nothing is stepped over here, so "-o=out" names the folder "=out".
        folder = words[at] + ShortOutputDirOptionLength;
        break;
      case Word::FilesFrom:
        // As with the folder, the next word is taken whatever it is: "--files-from --check" opens
        // a list named "--check" and asks for no check.
        list = at + 1 < count ? words[++at] : "";
        break;
      case Word::FilesFromJoined:
        list = words[at] + FilesFromOptionLength + 1;
        break;
      case Word::Unknown:
        return Wrong(command, FilledIn(UnknownOptionFormat, EchoText(words[at])));
    }
    if (list != nullptr) {
      // Opened now, so that a list that cannot be read converts nothing.
      if (list[0] == '\0') return Wrong(command, FilesFromNeedsListText);
      // The list is opened in its place in the vector. One that fails to open is taken out again
      // before Wrong, so that CloseLists meets only lists that did open.
      command.lists.emplace_back();
      if (!OpenPathList(list, command.lists.back())) {
        command.lists.pop_back();
        return Wrong(command, ListNotReadText(list));
      }
    }
    if (folder == nullptr) continue;
    // The last folder given is the one saved into; each must be one.
    if (folder[0] == '\0') return Wrong(command, OutputDirNeedsFolderText);
    // Each folder is checked as it comes, so a bad one ends the run even where a good one follows
    // it.
    const std::string refusal = ResolveOutputDirectory(folder, command.outputDirectory);
    if (!refusal.empty()) return Wrong(command, refusal);
  }
  // Tested before the answer, so "--check --help" without a FILE gets this refusal and not the
  // help.
  if (check && !GivesFiles(command)) return Wrong(command, CheckNeedsFileText);
  if (!command.answer.empty()) {
    // An answer takes no files, so the lists are closed here and the files given beside it are
    // dropped.
    CloseLists(command);
    command.kind = RunKind::Answer;
    command.status = EveryFileDoneStatus;
    command.files.clear();
  } else if (check) {
    command.kind = RunKind::Check;
  }
  return command;
}

// A list counts even if it turns out to name no file; the prompt is then not shown for want of a
// FILE.
bool GivesFiles(const CommandLine& command) {
  return !command.files.empty() || !command.lists.empty();
}

// Emptying the vector makes a second call harmless: RunProgram calls this at its end also for
// commands whose lists were closed during the walk.
void CloseLists(CommandLine& command) {
  for (PathList& list : command.lists) ClosePathList(list);
  command.lists.clear();
}

std::string ListNotReadText(const std::string& name) {
  return FilledIn(ListNotReadFormat, EchoText(name));
}
