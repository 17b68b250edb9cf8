// The records one conversion works in, together in one struct in the order
// they are read: the working copy as read, one byte more than the reader can
// take so that its end shows, what is read from it and the two outputs laid
// out. Together, their places follow from their sizes alone; apart, the
// linker may put two of them a multiple of 4096 bytes from each other, and
// the processor then takes the loads from one for reads of the stores just
// made to the other, and waits.
#pragma once

#include <cstdint>

#include "conversion/output_files.h"
#include "conversion/records.h"

struct ConversionRecords {
  uint8_t sourceBytes[LongestSourceSize + 1];
  SourceMap map;
  UnitList units;
  EntityTable table;
  uint8_t tgrImage[LongestTgrSize];
  uint8_t enlImage[LongestEnlSize];
};
