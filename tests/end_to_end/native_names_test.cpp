// The native trevok2tgr given paths in any language, in every way a path
// reaches it in a terminal: typed a character at a time, pasted, and
// dropped in each shape terminals send. It converts the file named, under
// its real base name, never a decoy that the path less its non-ASCII
// letters names, and its echo stands on the screen as tmux draws it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "console/text_cells.h"
#include "console_session.h"
#include "native_program.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/path_names.h"
#include "tmux_screen.h"

namespace {

// A character's bytes in one write, as a terminal sends a key.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    uint32_t codePoint = 0;
    const std::size_t size = NextPathCharacter(text.data() + at, text.size() - at, codePoint);
    characters.push_back(text.substr(at, size));
    at += size;
  }
  return characters;
}

void TypeCharacters(TerminalRun& run, const std::string& text) {
  for (const std::string& character : Characters(text)) TypeKeys(run, character, 0), ReadFor(run, 15);
}

struct InputForm {
  const char* name;
  void (*give)(TerminalRun& run, const std::string& path);
};

const InputForm Forms[] = {
    {"Typed", TypeCharacters},
    {"BracketedPaste", [](TerminalRun& run, const std::string& p) {
       Paste(run, "\x1b[200~" + SingleQuoted(p) + " \x1b[201~");
     }},
    {"DroppedSingleQuoted", [](TerminalRun& run, const std::string& p) { Paste(run, SingleQuoted(p) + " "); }},
    {"DroppedEscaped", [](TerminalRun& run, const std::string& p) { Paste(run, BackslashEscaped(p)); }},
    {"DroppedUri", [](TerminalRun& run, const std::string& p) { Paste(run, FileUri(p)); }},
    {"DroppedBare", [](TerminalRun& run, const std::string& p) { Paste(run, p + " "); }},
};

// The rows that tmux shows for the program's output, and the ones it shows
// for the text expected.
void ExpectScreen(const std::string& output, const std::string& expected) {
  std::string shown;
  std::string wanted;
  ASSERT_TRUE(ShownByTmux(output, shown)) << shown;
  ASSERT_TRUE(ShownByTmux(OnTerminal(expected), wanted)) << wanted;
  EXPECT_EQ(shown, wanted);
}

class NativeNames : public testing::TestWithParam<std::tuple<InputForm, PathName>> {};

TEST_P(NativeNames, ConvertTheFileNamedAndEchoIt) {
  const InputForm& form = std::get<0>(GetParam());
  const PathName& name = std::get<1>(GetParam());
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string folder =
      name.folder.empty() ? program.Tree().work : program.Tree().work + "/" + name.folder;
  fs::create_directories(folder);
  const std::string path = folder + "/" + name.fileName;
  ASSERT_TRUE(WriteFileBytes(path, ValidSource));
  // What the path less its non-ASCII letters names holds a valid source too.
  const std::string decoy = AsciiOnly(path);
  ASSERT_TRUE(WriteFileBytes(decoy, ValidSource));

  form.give(program.Terminal(), path);
  ReadFor(program.Terminal(), 100);
  program.Type(EnterKey);
  TerminalRun& run = program.Terminal();
  ASSERT_NO_FATAL_FAILURE(EndAfterOutcome(run));

  const std::string base = BaseNameOf(name.fileName);
  const std::string expected = ConsoleText(EchoText(path), program.Saved(EchoText(base)));
  program.ExpectConsole(expected);
  program.ExpectProgramFiles({base + ".enl", base + ".tgr"});
  program.ExpectConvertedFiles(base);
  // The bytes are the same in every form; tmux reads them once a name.
  if (std::string(form.name) == "Typed") ExpectScreen(run.output, "\x1b]0;" + Title + "\a" + expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NativeNames, testing::Combine(testing::ValuesIn(Forms), testing::ValuesIn(PathNames())),
    [](const testing::TestParamInfo<std::tuple<InputForm, PathName>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

struct ClusterCase {
  const char* name;
  std::string wrong;  // typed, then erased by one Backspace
  std::string right;  // typed in its place
};

class NativeClusterErase : public testing::TestWithParam<ClusterCase> {};

// One Backspace takes the whole cluster that was typed by mistake, from the
// path and from the screen; the path typed on names the right file.
TEST_P(NativeClusterErase, ThenTheRestTypedConvertsTheRightFile) {
  const ClusterCase& c = GetParam();
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string fileName = "a" + c.right + ".dat";
  const std::string path = program.Tree().work + "/" + fileName;
  ASSERT_TRUE(WriteFileBytes(path, ValidSource));
  TerminalRun& run = program.Terminal();
  TypeCharacters(run, program.Tree().work + "/a" + c.wrong);
  program.Type(BackspaceKey);
  TypeCharacters(run, c.right + ".dat");
  program.Type(EnterKey);
  ASSERT_NO_FATAL_FAILURE(EndAfterOutcome(run));
  const std::string base = BaseNameOf(fileName);
  program.ExpectProgramFiles({base + ".enl", base + ".tgr"});
  program.ExpectConvertedFiles(base);
  ExpectScreen(run.output, "\x1b]0;" + Title + "\a" + ConsoleText(path, program.Saved(base)));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NativeClusterErase,
    testing::Values(ClusterCase{"Composed", "\xC3\xA8", "\xC3\xA9"},
                    ClusterCase{"Decomposed", "e\xCC\x80", "e\xCC\x81"},
                    ClusterCase{"Wide", "\xE5\x9B\xB3", "\xE5\x9C\xB0"},
                    ClusterCase{"Emoji", "\xF0\x9F\x8E\xB2", "\xF0\x9F\x8E\xAE"},
                    ClusterCase{"EmojiWithModifier", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF",
                                "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},
                    ClusterCase{"JoinedEmoji", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB",
                                "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
                    ClusterCase{"Flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"}),
    [](const testing::TestParamInfo<ClusterCase>& info) { return std::string(info.param.name); });

// An echo over the end of the terminal's row, a wide character that no
// longer fits in it among them, is erased cell for cell; what is typed
// after names the file.
TEST(NativeWrappedEcho, IsErasedCellForCellOverTheRowsEnd) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  TerminalRun& run = program.Terminal();
  // The echo begins behind ">": the path's first row holds TerminalColumns - 1 cells.
  std::string folder = program.Tree().work + "/";
  const std::size_t firstRow = TerminalColumns - 1;
  ASSERT_LT(folder.size() + 2, firstRow);
  // With the separator behind it one cell is left in the row: the wide
  // character stands on the next.
  folder += std::string(firstRow - 2 - folder.size(), 'd');
  const std::string typed = folder + "/\xE5\x9C\xB0x";
  fs::create_directories(folder);
  const std::string path = folder + "/stage.dat";
  ASSERT_TRUE(WriteFileBytes(path, ValidSource));
  TypeCharacters(run, typed);
  for (int i = 0; i < 4; ++i) program.Type(BackspaceKey);
  TypeCharacters(run, "d/stage.dat");
  program.Type(EnterKey);
  ASSERT_NO_FATAL_FAILURE(EndAfterOutcome(run));
  program.ExpectProgramFiles({"stage.enl", "stage.tgr"});
  ExpectScreen(run.output,
               "\x1b]0;" + Title + "\a" + ConsoleText(path, program.Saved("stage")));
}

struct StrayCase {
  const char* name;
  std::string keys;  // typed a byte at a time
};

class NativeStrayBytes : public testing::TestWithParam<Named<StrayCase>> {};

// A byte set apart as a stray byte by a key after it never joins the bytes
// that come after that key: the path is what the echo showed, and the file
// that the joined character (a C1 control) would name is never converted.
TEST_P(NativeStrayBytes, NeverJoinWhatComesAfterAKey) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string base = "b\xC2";
  const std::string path = program.Tree().work + "/" + base + ".dat";
  ASSERT_TRUE(WriteFileBytes(path, ValidSource));
  ASSERT_TRUE(WriteFileBytes(program.Tree().work + "/b\xC2\x85.dat", ValidSource));
  program.Type(program.Tree().work + "/" + GetParam().keys + ".dat");
  program.Type(EnterKey);
  ASSERT_NO_FATAL_FAILURE(EndAfterOutcome(program.Terminal()));
  ExpectScreen(program.Terminal().output,
               "\x1b]0;" + Title + "\a" + ConsoleText(EchoText(path), program.Saved(EchoText(base))));
  program.ExpectProgramFiles({base + ".enl", base + ".tgr"});
  program.ExpectConvertedFiles(base);
}

const StrayCase StrayCases[] = {
    {"CutByAControl", "b\xC2\x05\x85"},
    {"CutByAQuote", "b\xC2\"\x85"},
    {"CutByAnErase", "b\xC2x\x7F\x85"},
};

INSTANTIATE_TEST_SUITE_P(Keys, NativeStrayBytes, NamedValuesIn(StrayCases), CaseName());

}  // namespace
