/*
 * Turns the failure records of the copy, the reader, the entity build and the saves into the line
 * a user reads. Each function picks a format by the fault's cause and prints it with snprintf into
 * a caller's array whose size is part of its type, so an overlong line is cut and still
 * terminated. Faults in a file's content go through shared helpers that write byte positions and
 * name the place where the file ends. Nothing is allocated or kept between calls, so they need no
 * order among themselves, but the records passed in must be those of the failed stage.
 */
#include "conversion/failure_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/path_text.h"

namespace {

// The reason's text, a format that the output folder fills where it has a %s.
const char* ReasonFormat(CopyFailure failure, bool programsFolder) {
  // A text returned here may hold at most one %s and no other conversion, because the caller
  // supplies the folder's path and nothing else.
  switch (failure) {
    case CopyFailure::PathTooLong:
      return PathTooLongReason;
    case CopyFailure::NoFile:
      return NoFileReason;
    case CopyFailure::Folder:
      return FolderReason;
    case CopyFailure::NotRegularFile:
      return NotRegularFileReason;
    case CopyFailure::NotReadable:
      return NotReadableReason;
    case CopyFailure::CopyNotMade:
      return programsFolder ? ProgramFolderNotWritableFormat : OutputFolderNotWritableFormat;
    // The format for a taken name needs two strings, so SayCopyFailure prints it before it would
    // ask here; this case only falls through to the general text.
    case CopyFailure::NameTaken:
      break;
    case CopyFailure::NotLocked:
      return NotLockedFormat;
    case CopyFailure::DiskFull:
      return DiskFullReason;
    case CopyFailure::QuotaUsedUp:
      return QuotaUsedUpReason;
    case CopyFailure::DiskError:
      return DiskErrorReason;
    case CopyFailure::Other:
      break;
  }
  return NotCopiedReason;
}

// The line after a content failure's text: where and why, ASCII only. The
// file's end is said as where it falls: inside a field, or at the count.
constexpr char TextTooLongFormat[] =
    "Text %d of the header, at byte %s, is %d bytes long; at most %d fit.";
constexpr char EndsInsideFormat[] = "The file ends after %s bytes, inside %s.";
// The place formats take up to two ints, first and second of SayEndInside, and their result
// becomes the second %s of EndsInsideFormat.
constexpr char TextLengthPlace[] = "the length of text %d";
constexpr char TextPlace[] = "text %d";
constexpr char HeaderWordsPlace[] = "the header's last 8 bytes";
constexpr char MapSizePlace[] = "the map's width and height";
constexpr char TilesPlace[] = "the tiles: %d of %d are there";
constexpr char UnitPlace[] = "unit %d of %d";
constexpr char NegativeSideFormat[] = "The map is %d by %d tiles: one side is negative.";
constexpr char TooManyTilesFormat[] = "The map is %d by %d tiles, %d in all; at most %d fit.";
constexpr char EndsAtUnitCountFormat[] =
    "The file ends after %s bytes, where the unit count should be.";
constexpr char TooManyUnitsFormat[] = "The unit count is %d; at most %d fit.";
constexpr char NameTooLongFormat[] =
    "Unit %d of %d, at byte %s, has a name of %d bytes; at most %d fit.";
constexpr char UnknownKindFormat[] =
    "Unit %d of %d, at byte %s, is of kind %d, which has no entity type (kinds 0 to %d have one).";
constexpr char ConflictingFlagsFormat[] =
    "Unit %d of %d, at byte %s, has the flags 0x%02X: 0x40 and 0x80 exclude each other.";

// A position or a size: decimal, then upper-case hex without padding.
struct ByteCount {
  // Ample for positions in a source: the longest one readable is 135269 bytes, which prints as
  // "135269 (0x21065)", 16 characters.
  char text[32];
};

// Returned by value, so two counts can stand in one message without sharing a buffer. 120 bytes
// become "120 (0x78)".
ByteCount Counted(std::size_t bytes) {
  ByteCount counted;
  // %lu and %lX need exactly unsigned long, and size_t is another type on some platforms.
  const unsigned long value = static_cast<unsigned long>(bytes);
  std::snprintf(counted.text, sizeof counted.text, "%lu (0x%lX)", value, value);
  return counted;
}

// Where the file ends, inside the place; the place's %d filled by first and second.
void SayEndInside(char (&reason)[FailureReasonSize], std::size_t size, const char* placeFormat,
                  int first = 0, int second = 0) {
  // The longest place, the tiles' with two five-digit numbers, takes 35 characters.
  char place[64];
  // Places without a %d ignore the surplus arguments, which is why first and second can default to
  // 0.
  std::snprintf(place, sizeof place, placeFormat, first, second);
  std::snprintf(reason, sizeof reason, EndsInsideFormat, Counted(size).text, place);
}

// The byte of unit's first field: the build sees no positions, so they are
// counted from the unit section's start over the records before it.
std::size_t UnitPosition(const UnitList& units, std::size_t unitSection, int unit) {
  // Skips the two-byte unit count. With the section at 200 and names of 3 and 0 bytes before it,
  // unit 2 is at 200 + 2 + 13 + 10 = 225.
  std::size_t at = unitSection + 2;
  for (int i = 0; i < unit; ++i) at += UnitFieldsSize + units.nameLength[i];
  return at;
}

}  // namespace

void SayCopyFailure(const char* sourcePath, CopyFailure failure, ReasonFolder folder,
                    char (&text)[ConversionErrorSize], char (&reason)[FailureReasonSize]) {
  // Tested before the failure's cause: with an empty path, whatever the copy reported is replaced
  // by the plainer reason.
  if (sourcePath[0] == '\0') {
    std::snprintf(reason, sizeof reason, "%s", NoPathReason);
  } else if (failure == CopyFailure::NameTaken) {
    std::snprintf(reason, sizeof reason, NameTakenFormat, TemporaryCopyName, folder.path);
  } else {
    // The format is one of the constants, never a path, and a reason without a %s ignores the
    // folder.
    std::snprintf(reason, sizeof reason, ReasonFormat(failure, folder.programs), folder.path);
  }
  SayCopyFailureText(sourcePath, text);
}

void SayCopyFailureText(const char* sourcePath, char (&text)[ConversionErrorSize]) {
  // The typed path is an argument, never the format: it may hold '%'.
  char whole[sizeof CopyFailureFormat + PathBufferSize];
  const int length = std::snprintf(whole, sizeof whole, CopyFailureFormat, sourcePath);
  // snprintf returns the length the whole text would have had, which can exceed what was stored,
  // and a negative value on an error; the bound keeps the loop within the bytes written.
  const std::size_t available =
      length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof whole - 1);
  std::size_t kept = 0;
  while (kept < available) {
    uint32_t codePoint = 0;
    const std::size_t size = NextPathCharacter(whole + kept, available - kept, codePoint);
    // One byte stays free for the terminator. At 254 bytes kept, a one-byte character still fits
    // (255), but a two-byte one would reach 256 and is dropped whole.
    if (kept + size >= sizeof text) break;
    kept += size;
  }
  std::memcpy(text, whole, kept);
  text[kept] = '\0';
}

void SaySameName(const char* earlierPath, const char* savedName,
                 char (&reason)[FailureReasonSize]) {
  // savedName is passed twice, once for each output's extension.
  std::snprintf(reason, sizeof reason, SameNameFormat, earlierPath, savedName, savedName);
}

void SaySaveFailure(SaveFailure failure, const char* outputName, const char* folder,
                    char (&reason)[FailureReasonSize]) {
  // Only the last three cases use outputName, and only SystemRefused uses the system's number.
  switch (failure.fault) {
    case SaveFault::None:
      // Clears any earlier line, unlike the None cases of SayReadFault and SayBuildFault, which
      // leave reason as it was.
      reason[0] = '\0';
      break;
    case SaveFault::DiskFull:
      std::snprintf(reason, sizeof reason, "%s", DiskFullReason);
      break;
    case SaveFault::QuotaUsedUp:
      std::snprintf(reason, sizeof reason, "%s", QuotaUsedUpReason);
      break;
    case SaveFault::ReadOnlyDisk:
      std::snprintf(reason, sizeof reason, "%s", ReadOnlyDiskReason);
      break;
    case SaveFault::DiskError:
      std::snprintf(reason, sizeof reason, "%s", DiskErrorReason);
      break;
    case SaveFault::SystemRefused:
      std::snprintf(reason, sizeof reason, SystemRefusedFormat, failure.systemError);
      break;
    case SaveFault::OutputIsSource:
      std::snprintf(reason, sizeof reason, OutputIsSourceFormat, outputName);
      break;
    case SaveFault::OutputNotWritable:
      std::snprintf(reason, sizeof reason, OutputNotWritableFormat, outputName);
      break;
    case SaveFault::EntryInTheWay:
      std::snprintf(reason, sizeof reason, NameTakenFormat, outputName, folder);
      break;
  }
}

void SayReadFault(const SourceReader& reader, const SourceMap& map, const UnitList& units,
                  char (&reason)[FailureReasonSize]) {
  const ByteCount size = Counted(reader.size);
  const ByteCount at = Counted(reader.at);
  // Units are counted from 0 in the record and from 1 in the text; header texts use reader.item
  // unchanged.
  const int unit = reader.item + 1;
  switch (reader.fault) {
    case SourceFault::None:
      break;
    case SourceFault::TextTooLong:
      // The slot is one byte larger than the longest text accepted, so a slot of 16 is said as at
      // most 15.
      std::snprintf(reason, sizeof reason, TextTooLongFormat, reader.item, at.text,
                    reader.length, HeaderTextSlotSize(reader.item) - 1);
      break;
    case SourceFault::EndsInTextLength:
      SayEndInside(reason, reader.size, TextLengthPlace, reader.item);
      break;
    case SourceFault::EndsInText:
      SayEndInside(reason, reader.size, TextPlace, reader.item);
      break;
    case SourceFault::EndsInHeaderWords:
      SayEndInside(reason, reader.size, HeaderWordsPlace);
      break;
    case SourceFault::EndsInMapSize:
      SayEndInside(reason, reader.size, MapSizePlace);
      break;
    case SourceFault::NegativeTileCount:
      // A product is negative only when exactly one side is, so the text can say "one side".
      std::snprintf(reason, sizeof reason, NegativeSideFormat, map.width, map.height);
      break;
    // The sides are promoted to int before they are multiplied, so the product cannot overflow 32
    // bits: 200 by 200 is said as 40000 in all, at most 32768.
    case SourceFault::TooManyTiles:
      std::snprintf(reason, sizeof reason, TooManyTilesFormat, map.width, map.height,
                    map.width * map.height, TileCapacity);
      break;
    case SourceFault::EndsInTiles:
      // Here reader.length is the number of tiles present, not the length of a text or name.
      SayEndInside(reason, reader.size, TilesPlace, reader.length, map.width * map.height);
      break;
    case SourceFault::EndsAtUnitCount:
      std::snprintf(reason, sizeof reason, EndsAtUnitCountFormat, size.text);
      break;
    case SourceFault::TooManyUnits:
      std::snprintf(reason, sizeof reason, TooManyUnitsFormat, units.count, UnitCapacity);
      break;
    case SourceFault::NameTooLong:
      std::snprintf(reason, sizeof reason, NameTooLongFormat, unit, units.count, at.text,
                    reader.length, UnitNameCapacity - 1);
      break;
    case SourceFault::EndsInUnit:
      SayEndInside(reason, reader.size, UnitPlace, unit, units.count);
      break;
  }
}

void SayBuildFault(const EntityBuildFault& fault, const UnitList& units, std::size_t unitSection,
                   char (&reason)[FailureReasonSize]) {
  // Worked out before the cause is looked at, so fault.unit must be a valid index, and the name
  // lengths of all units before it must have been read.
  const ByteCount at = Counted(UnitPosition(units, unitSection, fault.unit));
  const int unit = fault.unit + 1;
  switch (fault.cause) {
    case EntityFault::None:
      break;
    case EntityFault::UnknownKind:
      // Names the last kind with a row, 58, so a file with kind 59 is told that kinds 0 to 58 have
      // a type.
      std::snprintf(reason, sizeof reason, UnknownKindFormat, unit, units.count, at.text,
                    units.kind[fault.unit], KindRowCount - 1);
      break;
    case EntityFault::ConflictingFlags:
      // Both bits are set in this fault, so the value is at least 0xC0 and fills its two digits.
      std::snprintf(reason, sizeof reason, ConflictingFlagsFormat, unit, units.count, at.text,
                    units.flags[fault.unit]);
      break;
  }
}
