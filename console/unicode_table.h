// What Unicode 15.0's own data says of every code point, for the echo and
// its erasing: written by unicode_table.py, committed, never made at build.
#pragma once

#include <cstddef>
#include <cstdint>

// Grapheme_Cluster_Break, CR and LF counted as the controls they are.
enum class GraphemeBreak : uint8_t {
  Other,
  Control,
  Extend,
  ZWJ,
  RegionalIndicator,
  Prepend,
  SpacingMark,
  L,
  V,
  T,
  LV,
  LVT,
};

// The code points from first up to the next row's first.
struct UnicodeRow {
  uint32_t first;
  GraphemeBreak graphemeBreak;
  bool extendedPictographic;
  uint8_t cells;  // on a terminal: 0, 1 or 2
};

// In order of first, the first row at 0.
extern const UnicodeRow UnicodeRows[];
extern const std::size_t UnicodeRowCount;
