/*
 * Works out what a terminal shows for path text: each character is looked up by binary search in
 * the Unicode table, placed in a grapheme cluster, and given its cells or U+FFFD. TextCells and
 * EchoText walk a text in the same way, through TakeEchoCharacter, so the width counted agrees
 * with the text echoed. A ClusterState starts zeroed for each text and must take its characters
 * once each, in order, since every step depends on those before.
 */
#include "console/text_cells.h"

#include <cstring>

#include "platform/path_text.h"

namespace {

// Relies on the first row standing at 0: row low then starts at or before the code point
// throughout, and the last row takes everything from its first upwards.
const UnicodeRow& RowOf(uint32_t codePoint) {
  std::size_t low = 0;
  std::size_t high = UnicodeRowCount;
  // The last row whose first is at or before the code point.
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (UnicodeRows[middle].first <= codePoint) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return UnicodeRows[low];
}

// Embeddings, overrides and isolates.
bool IsBidirectionalControl(uint32_t codePoint) {
  return (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

bool IsHangulJoin(GraphemeBreak before, GraphemeBreak after) {
  using B = GraphemeBreak;
  switch (before) {
    case B::L:
      return after == B::L || after == B::V || after == B::LV || after == B::LVT;
    case B::LV:
    case B::V:
      return after == B::V || after == B::T;
    case B::LVT:
    case B::T:
      return after == B::T;
    default:
      return false;
  }
}

}  // namespace

bool ShownAsReplacement(uint32_t codePoint) {
  return codePoint > LargestCodePoint || IsSurrogate(codePoint) ||
         IsControlCharacter(codePoint) || IsBidirectionalControl(codePoint);
}

int EchoCells(uint32_t codePoint) {
  if (ShownAsReplacement(codePoint)) return 1;
  return RowOf(codePoint).cells;
}

EchoStep TakeEchoCharacter(ClusterState& state, uint32_t codePoint) {
  EchoStep step{TakeClusterCharacter(state, codePoint), false, EchoCells(codePoint)};
  // A combining mark that opens a text becomes U+FFFD in one cell; after a letter it joins and
  // adds none. The state keeps the mark's own class either way, so a second mark still joins the
  // first.
  if (ShownAsReplacement(codePoint) || (step.cluster.startsCluster && step.cells == 0)) {
    step.replaced = true;
    step.cells = 1;
  }
  return step;
}

int TextCells(const char* text) {
  const std::size_t length = std::strlen(text);
  ClusterState state{};
  int cells = 0;
  for (std::size_t at = 0; at < length;) {
    uint32_t codePoint = StrayByte;
    at += NextPathCharacter(text + at, length - at, codePoint);
    cells += TakeEchoCharacter(state, codePoint).cells;
  }
  return cells;
}

std::string EchoText(const char* text, std::size_t length) {
  std::string echo;
  ClusterState state{};
  for (std::size_t at = 0; at < length;) {
    uint32_t codePoint = StrayByte;
    const std::size_t size = NextPathCharacter(text + at, length - at, codePoint);
    if (TakeEchoCharacter(state, codePoint).replaced) {
      // Three bytes whatever was replaced, so the echo can be longer than the text.
      echo += ReplacementCharacter;
    } else {
      echo.append(text + at, size);
    }
    at += size;
  }
  return echo;
}

std::string EchoText(const std::string& text) {
  return EchoText(text.data(), text.size());
}

// The rules of Unicode's extended grapheme clusters (UAX #29, Unicode 15.0);
// CR and LF are controls like any other, as no path holds them.
ClusterStep TakeClusterCharacter(ClusterState& state, uint32_t codePoint) {
  using B = GraphemeBreak;
  const bool replaced = ShownAsReplacement(codePoint);
  // Row 0 only stands in for a replaced character; neither of its values is used.
  const UnicodeRow& row = RowOf(replaced ? 0 : codePoint);
  const B next = replaced ? B::Control : row.graphemeBreak;
  const bool pictographic = !replaced && row.extendedPictographic;
  const B last = state.last;
  bool joins;
  // Tested before the joining rules, or a mark after a control would join it.
  if (!state.started || last == B::Control || next == B::Control) {
    joins = false;
  } else if (IsHangulJoin(last, next)) {
    joins = true;
  } else if (next == B::Extend || next == B::ZWJ || next == B::SpacingMark ||
             last == B::Prepend) {
    joins = true;
  } else if (pictographic && state.pictographicJoined) {
    joins = true;
  } else {
    joins = next == B::RegionalIndicator && last == B::RegionalIndicator &&
            state.oddRegionalIndicators;
  }
  // Taken before the state moves on, as it describes the cluster this character meets.
  const ClusterStep step{!joins, joins && state.pictographic};

  if (pictographic) {
    state.pictographic = true;
    state.pictographicJoined = false;
  } else if (state.pictographic && !state.pictographicJoined && next == B::Extend) {
    // still after the pictograph
  } else if (state.pictographic && !state.pictographicJoined && next == B::ZWJ) {
    state.pictographicJoined = true;
  } else {
    // A second joiner in a row also lands here, so an emoji after it starts a new cluster.
    state.pictographic = false;
    state.pictographicJoined = false;
  }
  // Pairs the indicators: of four in a row, this goes true, false, true, false, so the third
  // starts a new cluster.
  state.oddRegionalIndicators =
      next == B::RegionalIndicator && !(last == B::RegionalIndicator && state.oddRegionalIndicators);
  state.last = next;
  state.started = true;
  return step;
}
