// The sample maps of examples/ (stage1.dat ships; "My Maps/stage 2.dat"
// shows a path with a folder and a space), made by the byte helpers of
// source_bytes.h, and the two files each converts to, written out byte by
// byte as FORMATS.md gives them.
#pragma once

#include <cstring>

#include "source_maker/source_bytes.h"

// The six texts of a sample's header, then its two words and four bytes.
inline Bytes SampleHeader(const char* title) {
  Bytes bytes;
  for (const char* text : {title, "Trevok", "", "sample map", "", "1.1"}) {
    const int length = static_cast<int>(std::strlen(text));
    AppendBytes(bytes, {length});
    for (int i = 0; i < length; ++i) AppendBytes(bytes, {text[i]});
  }
  AppendWord(bytes, 2026);
  AppendWord(bytes, 1);
  AppendBytes(bytes, {0x01, 0x00, 0x00, 0x00});
  return bytes;
}

// A harbour of 8 by 5 tiles and five units: named and unnamed, of kinds
// that look at their variant and of kinds that do not, with flags.
inline Bytes SampleMapSource() {
  Bytes bytes = SampleHeader("Stage 1: The Harbour");
  AppendWord(bytes, 8);
  AppendWord(bytes, 5);
  AppendBytes(bytes, {1, 1, 1, 1, 1, 1, 1, 1,
                      1, 0, 0, 0, 0, 2, 2, 1,
                      1, 0, 3, 0, 0, 2, 2, 1,
                      1, 0, 0, 0, 0, 0, 0, 1,
                      1, 1, 1, 4, 1, 1, 1, 1});
  const Bytes units = UnitSection({
      {0x04, 2, 0, 3, 2, 0, 5},
      {0x00, 3, 4, 6, 1, 0, 0},
      {0x80, 22, 2, 2, 2, 1, 0},
      {0x50, 49, 1, 5, 3, 0, 6},
      {0x08, 10, 0, 4, 4, -1, 4},
  });
  bytes.insert(bytes.end(), units.begin(), units.end());
  return bytes;
}

inline Bytes SampleMapTgr() {
  return {0x54, 0x47, 0x52, 0x10, 0x08, 0x00, 0x05, 0x00,
          1, 1, 1, 1, 1, 1, 1, 1,
          1, 0, 0, 0, 0, 2, 2, 1,
          1, 0, 3, 0, 0, 2, 2, 1,
          1, 0, 0, 0, 0, 0, 0, 1,
          1, 1, 1, 4, 1, 1, 1, 1};
}

// Words 1 to 3, the name number, the type and the flags of each unit.
inline Bytes SampleMapEnl() {
  return {0x45, 0x4E, 0x4C, 0x00, 0x05, 0x00, 0x00, 0x00,
          // kind 2, flags 0x04, named: type 5, flags 0x0100, name number 100
          0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x64, 0x00, 0x05, 0x00, 0x00, 0x01,
          // kind 3 variant 4: type 46, flags 0x0008 and 0x1000
          0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x08, 0x10,
          // kind 22 variant 2, flags 0x80: type 98, flags 0x0800
          0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x62, 0x00, 0x00, 0x08,
          // kind 49 variant 1, flags 0x50, named: type 78, flags 0x4000 and 0x1000, 103
          0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x67, 0x00, 0x4E, 0x00, 0x00, 0x50,
          // kind 10, flags 0x08, named, word 3 of -1: type 79, flags 0x0200, 104
          0x04, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0x68, 0x00, 0x4F, 0x00, 0x00, 0x02};
}

// A cliff of 6 by 4 tiles and two units, the first two of stage 1 at other places.
inline Bytes SecondSampleMapSource() {
  Bytes bytes = SampleHeader("Stage 2: The Cliffs");
  AppendWord(bytes, 6);
  AppendWord(bytes, 4);
  AppendBytes(bytes, {2, 2, 2, 2, 2, 2,
                      2, 0, 0, 0, 0, 2,
                      1, 0, 3, 0, 0, 1,
                      1, 1, 1, 1, 1, 1});
  const Bytes units = UnitSection({
      {0x04, 2, 0, 1, 1, 0, 5},
      {0x00, 3, 4, 4, 2, 0, 0},
  });
  bytes.insert(bytes.end(), units.begin(), units.end());
  return bytes;
}

inline Bytes SecondSampleMapTgr() {
  return {0x54, 0x47, 0x52, 0x10, 0x06, 0x00, 0x04, 0x00,
          2, 2, 2, 2, 2, 2,
          2, 0, 0, 0, 0, 2,
          1, 0, 3, 0, 0, 1,
          1, 1, 1, 1, 1, 1};
}

inline Bytes SecondSampleMapEnl() {
  return {0x45, 0x4E, 0x4C, 0x00, 0x02, 0x00, 0x00, 0x00,
          // kind 2, flags 0x04, named: type 5, flags 0x0100, name number 100
          0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00, 0x05, 0x00, 0x00, 0x01,
          // kind 3 variant 4: type 46, flags 0x0008 and 0x1000
          0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x08, 0x10};
}
