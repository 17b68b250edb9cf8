// Trevok sources with the offsets where their sections end, so a test can tell
// which section a byte lies in; built from the byte helpers of source_bytes.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "source_maker/source_bytes.h"

struct SectionedSource {
  Bytes bytes;
  std::size_t headerEnd;  // first byte of the map section
  std::size_t mapEnd;     // first byte of the unit section
};

inline SectionedSource Sectioned(const Bytes& header, const Bytes& map, const Bytes& units) {
  return {Concatenated({header, map, units}), header.size(), header.size() + map.size()};
}

// The TGR file of a source: the tag, then the map section as it stands.
inline Bytes TgrOf(const SectionedSource& source) {
  // Sized first and then filled: GCC 12 at -O3 takes an insert after the
  // tag for an overflow, and warnings fail the build.
  const Bytes tag = {'T', 'G', 'R', 0x10};
  Bytes tgr(tag.size() + (source.mapEnd - source.headerEnd));
  std::copy(tag.begin(), tag.end(), tgr.begin());
  std::copy(source.bytes.begin() + source.headerEnd, source.bytes.begin() + source.mapEnd,
            tgr.begin() + tag.size());
  return tgr;
}

// Units of kind 2 that all translate, each with a name of nameLength bytes.
inline std::vector<SourceUnitBytes> TranslatableUnits(int count, int nameLength) {
  std::vector<SourceUnitBytes> units;
  for (int i = 0; i < count; ++i) {
    units.push_back({0x04, 2, 0, i, -i, 0x7F00 + i, nameLength});
  }
  return units;
}

// The largest source the records hold: 128 x 256 tiles and 4095 named units.
inline SectionedSource FullCapacitySource() {
  return Sectioned(FullHeader(), MapSection(128, 256), UnitSection(TranslatableUnits(4095, 15)));
}
