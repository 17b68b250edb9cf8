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

// True for a character that the echo shows as U+FFFD: a stray byte, a lone
// surrogate, a control (never in a path typed, but perhaps in one given),
// and the bidirectional controls, so that an echoed path cannot be shown
// reordered.
bool ShownAsReplacement(uint32_t codePoint);

// The cells the echo of one character takes; joinsPictograph is true for a
// character joined to a cluster that an emoji began (a skin tone, a zero
// width joiner and the emoji it joins), which terminals draw in the two
// cells of that emoji.
int EchoCells(uint32_t codePoint, bool joinsPictograph);

// The cells that a text without line breaks takes on a terminal, each
// character as ShownAsReplacement and EchoCells say.
int TextCells(const char* text);

// What a console shows for a path (or any text that holds one): each
// character as itself, or U+FFFD as ShownAsReplacement says.
std::string EchoText(const char* text, std::size_t length);
std::string EchoText(const std::string& text);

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
  bool joinsPictograph;  // as EchoCells takes it
};

// Takes the next character (a code point, a lone surrogate or StrayByte);
// a character shown as U+FFFD is a cluster of its own.
ClusterStep TakeClusterCharacter(ClusterState& state, uint32_t codePoint);
