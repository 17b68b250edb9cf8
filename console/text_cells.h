// How the path text stands on a console, by Unicode's own data: where its
// grapheme clusters begin, the cells each character takes, and what the
// echo shows for it. The same table on every system, and nothing read from
// the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/unicode_table.h"
#include "platform/path_text.h"

// U+FFFD, what the echo shows for a character that it cannot show as itself.
constexpr char ReplacementCharacter[] = "\xEF\xBF\xBD";

// True for a character that the echo shows as U+FFFD wherever it stands: a
// stray byte, a lone surrogate, a control (never in a path typed, but
// perhaps in one given), and the bidirectional controls, so that an echoed
// path cannot be shown reordered.
bool ShownAsReplacement(uint32_t codePoint);

// The cells that a terminal gives one character, measured alone, as one that
// knows no clusters measures it (xterm, VTE): 0 for marks and formats, 2 for
// wide ones, 1 for a character shown as U+FFFD. A terminal that knows
// clusters may draw one that an emoji began (with a skin tone, or others
// joined to it) in fewer.
int EchoCells(uint32_t codePoint);

// The segmentation of a text into grapheme clusters, after the characters
// taken so far; zero-initialised before the first.
struct ClusterState {
  bool started;
  GraphemeBreak last;
  // The cluster so far ends in an Extended_Pictographic and Extends...
  bool pictographic;
  // ...and a zero width joiner after them.
  bool pictographicJoined;
  // The text ends in an odd number of regional indicators.
  bool oddRegionalIndicators;
};

struct ClusterStep {
  bool startsCluster;
  // Joined to a cluster that an emoji began (a skin tone, a zero width
  // joiner and the emoji it joins), whose cells are the terminal's choice.
  bool joinsPictograph;
};

// Takes the next character (a code point, a lone surrogate or StrayByte);
// a character shown as U+FFFD is a cluster of its own.
ClusterStep TakeClusterCharacter(ClusterState& state, uint32_t codePoint);

// How the echo shows the next character of a text.
struct EchoStep {
  ClusterStep cluster;
  // Shown as U+FFFD: as ShownAsReplacement says, or because it begins a
  // cluster but takes no cells, so that a terminal would draw it into the
  // cell before, over another cluster's character. Each cluster thus stands
  // in cells of its own.
  bool replaced;
  int cells;  // as EchoCells gives them, 1 for U+FFFD
};

EchoStep TakeEchoCharacter(ClusterState& state, uint32_t codePoint);

// The cells that a text without line breaks takes on a terminal, each
// character as TakeEchoCharacter says.
int TextCells(const char* text);

// What a console shows for a path (or any text that holds one): each
// character as itself, or U+FFFD as TakeEchoCharacter says.
std::string EchoText(const char* text, std::size_t length);
std::string EchoText(const std::string& text);
