// The native program's path line in a tmux pane whose window is resized
// mid-line, as a user drags it: the line is drawn again at the new width, and
// an erase over a row's end and the keys typed after stand right, whatever
// tmux made of the rows drawn before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "program_directory.h"
#include "pty_driver.h"
#include "tests/support/case_name.h"
#include "tmux_screen.h"

namespace {

constexpr int ShowMilliseconds = 10000;
constexpr int LookMilliseconds = 50;

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    rows.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return rows;
    start = end + 1;
  }
}

// A line of one-cell characters as a terminal of that width wraps it.
std::vector<std::string> Wrapped(const std::string& line, int columns) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < line.size(); at += static_cast<std::size_t>(columns)) {
    rows.push_back(line.substr(at, static_cast<std::size_t>(columns)));
  }
  return rows;
}

// The pane's last rows are the line wrapped or, where the line is taller
// than what the pane shows, every row shown is the line's.
bool EndsWithLine(const std::string& shown, const std::string& line, int columns) {
  const std::vector<std::string> rows = Split(shown);
  const std::vector<std::string> expected = Wrapped(line, columns);
  const std::size_t compared = std::min(expected.size(), rows.size());
  return std::equal(expected.end() - static_cast<long>(compared), expected.end(),
                    rows.end() - static_cast<long>(compared));
}

bool WaitForLine(const TmuxPane& pane, const std::string& line, int columns, std::string& shown) {
  for (int waited = 0; waited < ShowMilliseconds; waited += LookMilliseconds) {
    if (CaptureTmuxPane(pane, shown) && EndsWithLine(shown, line, columns)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(LookMilliseconds));
  }
  return false;
}

struct ResizeCase {
  const char* name;
  int from;
  int to;
  std::size_t length;  // of the path typed before the resize
  // Erased after it: over a row's end at both widths, so that a row's end
  // not moved to the new width shows.
  std::size_t erased;
};

class NativeResize : public testing::TestWithParam<Named<ResizeCase>> {};

TEST_P(NativeResize, ThenAnEraseOverARowsEndAndTypingShowThePath) {
  const ResizeCase& c = GetParam();
  const RunTree tree;
  const std::string copy = tree.program + "/trevok2tgr";
  ASSERT_TRUE(CopyExecutable(TREVOK_NATIVE_EXE, copy));
  TmuxPane pane;
  ASSERT_TRUE(StartInTmuxPane("exec '" + copy + "'", tree.work, c.from, pane));
  std::string typed;
  for (std::size_t i = 0; i < c.length; ++i) typed += static_cast<char>('a' + i % 26);
  std::string shown;
  EXPECT_TRUE(WaitForLine(pane, ">", c.from, shown)) << "no prompt; the pane shows:\n" << shown;
  ASSERT_TRUE(SendToTmuxPane(pane, {"-l", typed}));
  EXPECT_TRUE(WaitForLine(pane, ">" + typed, c.from, shown)) << "the pane shows:\n" << shown;
  ASSERT_TRUE(ResizeTmuxPane(pane, c.to));
  EXPECT_TRUE(WaitForLine(pane, ">" + typed, c.to, shown))
      << "not drawn again at the new width; the pane shows:\n" << shown;
  ASSERT_TRUE(SendToTmuxPane(pane, {"-N", std::to_string(c.erased), "BSpace"}));
  ASSERT_TRUE(SendToTmuxPane(pane, {"-l", "xyz"}));
  const std::string path = typed.substr(0, c.length - c.erased) + "xyz";
  EXPECT_TRUE(WaitForLine(pane, ">" + path, c.to, shown)) << "the pane shows:\n" << shown;
  EndTmuxPane(pane);
}

const ResizeCase ResizeCases[] = {
    {"Widened80To120", 80, 120, 150, 73},
    {"Narrowed30To20", 30, 20, 50, 22},
    {"NarrowedByOne80To79", 80, 79, 100, 22},
    {"Widened20To60", 20, 60, 100, 43},
    // Thirty-one rows at the new width, in a pane of twenty-four.
    {"TallerThanTheWindow30To20", 30, 20, 600, 32},
};

INSTANTIATE_TEST_SUITE_P(Widths, NativeResize, NamedValuesIn(ResizeCases), CaseName());

}  // namespace
