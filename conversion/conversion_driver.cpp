#include "conversion/conversion_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "conversion/conversion_records.h"
#include "conversion/entity_translation.h"
#include "conversion/output_files.h"
#include "conversion/records.h"
#include "conversion/run_outputs.h"
#include "conversion/source_reader.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

const char* ProgramDirectory = nullptr;
void (*ConversionWaitNotice)() = nullptr;

char FullSourcePath[PathBufferSize];
char BaseName[PathBufferSize];
char OutputPath[PathBufferSize];
char ConversionError[ConversionErrorSize];
char FailureReason[FailureReasonSize];

namespace {

constexpr char TemporaryCopyName[] = "temp.bin";
constexpr char TgrExtension[] = ".tgr";
constexpr char EnlExtension[] = ".enl";

// False when text does not fit whole.
template <std::size_t Size>
bool CopyText(const char* text, char (&buffer)[Size]) {
  const std::size_t length = std::strlen(text);
  if (length >= Size) return false;
  std::memcpy(buffer, text, length + 1);
  return true;
}

bool FitsAsPath(const char* path) {
  return PathLength(path) < PathUnitCapacity;
}

// The full path is taken of a copy of the typed path; one that does not fit
// the copy is refused whole.
bool TakeFullPath(const char* sourcePath, char (&fullPath)[PathBufferSize],
                  CopyFailure& failure) {
  char workingPath[PathBufferSize];
  failure = CopyFailure::PathTooLong;
  return FitsAsPath(sourcePath) && CopyText(sourcePath, workingPath) &&
         GetFullPath(workingPath, fullPath, sizeof fullPath, PathUnitCapacity, &failure);
}

// False when the path would not fit whole: a cut path names another file.
bool FormatPath(char (&path)[PathBufferSize], const char* directory, const char* name,
                const char* extension) {
  const int length = std::snprintf(path, sizeof path, "%s%c%s%s", directory, PathSeparator, name,
                                   extension);
  return length >= 0 && length < PathBufferSize && FitsAsPath(path);
}

// The reason's text, a format that the output folder fills where it has a %s.
const char* ReasonFormat(CopyFailure failure, const char* outputDirectory) {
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
      // The same pointer: the folder the user named may be spelled as the program's.
      return outputDirectory == ProgramDirectory ? ProgramFolderNotWritableFormat
                                                 : OutputFolderNotWritableFormat;
    case CopyFailure::NameTaken:
      break;
    case CopyFailure::NotLocked:
      return NotLockedFormat;
    case CopyFailure::Other:
      break;
  }
  return NotCopiedReason;
}

// The copy's failure text, cut where it does not fit between two characters,
// never inside one, and why it failed.
void FormatCopyFailure(const char* sourcePath, const char* outputDirectory, CopyFailure failure) {
  if (sourcePath[0] == '\0') {
    CopyText(NoPathReason, FailureReason);
  } else if (failure == CopyFailure::NameTaken) {
    std::snprintf(FailureReason, sizeof FailureReason, NameTakenFormat, TemporaryCopyName,
                  outputDirectory);
  } else {
    std::snprintf(FailureReason, sizeof FailureReason, ReasonFormat(failure, outputDirectory),
                  outputDirectory);
  }
  // The typed path is an argument, never the format: it may hold '%'.
  char whole[sizeof CopyFailureFormat + PathBufferSize];
  const int length = std::snprintf(whole, sizeof whole, CopyFailureFormat, sourcePath);
  const std::size_t available =
      length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof whole - 1);
  std::size_t kept = 0;
  while (kept < available) {
    uint32_t codePoint = 0;
    const std::size_t size = NextPathCharacter(whole + kept, available - kept, codePoint);
    if (kept + size >= sizeof ConversionError) break;
    kept += size;
  }
  std::memcpy(ConversionError, whole, kept);
  ConversionError[kept] = '\0';
}

// The file name after the last separator, without its last extension.
void CutBaseName(const char (&fullPath)[PathBufferSize], char (&baseName)[PathBufferSize]) {
  char scratch[PathBufferSize];
  std::memcpy(scratch, fullPath, sizeof scratch);
  char* separator = std::strrchr(scratch, PathSeparator);
  char* fileName = separator != nullptr ? separator + 1 : scratch;
  char* dot = std::strrchr(fileName, '.');
  if (dot != nullptr) *dot = '\0';
  std::snprintf(baseName, sizeof baseName, "%s", fileName);
}

// Formats the output's path into path and saves the image there, through
// the new file at newPath.
bool SaveImage(const WorkingCopy& copy, char* newPath, char (&path)[PathBufferSize],
               const char* directory, const char* baseName, const char* extension,
               const uint8_t* image, std::size_t size) {
  return FormatPath(path, directory, baseName, extension) &&
         SaveOutput(copy, newPath, path, image, size);
}

// The working copy's path and the new outputs' path, both built before
// anything is made: a fatal signal may need to remove either.
bool FormatConversionPaths(const char* outputDirectory, char (&temporaryPath)[PathBufferSize],
                           char (&newOutputPath)[PathBufferSize]) {
  char newOutputName[NewOutputNameSize];
  NameNewOutput(newOutputName);
  return FormatPath(temporaryPath, outputDirectory, TemporaryCopyName, "") &&
         FormatPath(newOutputPath, outputDirectory, newOutputName, "");
}

// A conversion's records, in static storage and set afresh by each call,
// each by the name the stages give it.
ConversionRecords Records;
uint8_t (&SourceBytes)[LongestSourceSize + 1] = Records.sourceBytes;
SourceMap& Map = Records.map;
UnitList& Units = Records.units;
EntityTable& Table = Records.table;
uint8_t (&TgrImage)[LongestTgrSize] = Records.tgrImage;
uint8_t (&EnlImage)[LongestEnlSize] = Records.enlImage;

// The line after a content failure's text: where and why, ASCII only. The
// file's end is said as where it falls: inside a field, or at the count.
constexpr char TextTooLongFormat[] =
    "Text %d of the header, at byte %s, is %d bytes long; at most %d fit.";
constexpr char EndsInsideFormat[] = "The file ends after %s bytes, inside %s.";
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
  char text[32];
};

ByteCount Counted(std::size_t bytes) {
  ByteCount counted;
  const unsigned long value = static_cast<unsigned long>(bytes);
  std::snprintf(counted.text, sizeof counted.text, "%lu (0x%lX)", value, value);
  return counted;
}

// Where the file ends, inside the place; the place's %d filled by first and second.
void SayEndInside(std::size_t size, const char* placeFormat, int first = 0, int second = 0) {
  char place[64];
  std::snprintf(place, sizeof place, placeFormat, first, second);
  std::snprintf(FailureReason, sizeof FailureReason, EndsInsideFormat, Counted(size).text, place);
}

// The reader's record of why it failed, said as the line.
void SayReadFault(const SourceReader& reader) {
  const ByteCount size = Counted(reader.size);
  const ByteCount at = Counted(reader.at);
  const int unit = reader.item + 1;
  switch (reader.fault) {
    case SourceFault::None:
      break;
    case SourceFault::TextTooLong:
      std::snprintf(FailureReason, sizeof FailureReason, TextTooLongFormat, reader.item, at.text,
                    reader.length, HeaderTextSlotSize(reader.item) - 1);
      break;
    case SourceFault::EndsInTextLength:
      SayEndInside(reader.size, TextLengthPlace, reader.item);
      break;
    case SourceFault::EndsInText:
      SayEndInside(reader.size, TextPlace, reader.item);
      break;
    case SourceFault::EndsInHeaderWords:
      SayEndInside(reader.size, HeaderWordsPlace);
      break;
    case SourceFault::EndsInMapSize:
      SayEndInside(reader.size, MapSizePlace);
      break;
    case SourceFault::NegativeTileCount:
      std::snprintf(FailureReason, sizeof FailureReason, NegativeSideFormat, Map.width, Map.height);
      break;
    case SourceFault::TooManyTiles:
      std::snprintf(FailureReason, sizeof FailureReason, TooManyTilesFormat, Map.width, Map.height,
                    Map.width * Map.height, TileCapacity);
      break;
    case SourceFault::EndsInTiles:
      SayEndInside(reader.size, TilesPlace, reader.length, Map.width * Map.height);
      break;
    case SourceFault::EndsAtUnitCount:
      std::snprintf(FailureReason, sizeof FailureReason, EndsAtUnitCountFormat, size.text);
      break;
    case SourceFault::TooManyUnits:
      std::snprintf(FailureReason, sizeof FailureReason, TooManyUnitsFormat, Units.count,
                    UnitCapacity);
      break;
    case SourceFault::NameTooLong:
      std::snprintf(FailureReason, sizeof FailureReason, NameTooLongFormat, unit, Units.count,
                    at.text, reader.length, UnitNameCapacity - 1);
      break;
    case SourceFault::EndsInUnit:
      SayEndInside(reader.size, UnitPlace, unit, Units.count);
      break;
  }
}

// The stage's text, once the line says why the reader failed.
const char* ReadFailure(const SourceReader& reader, const char* text) {
  SayReadFault(reader);
  return text;
}

// The byte of unit's first field: the build sees no positions, so they are
// counted from the unit section's start over the records before it.
std::size_t UnitPosition(std::size_t unitSection, int unit) {
  std::size_t at = unitSection + 2;
  for (int i = 0; i < unit; ++i) at += UnitFieldsSize + Units.nameLength[i];
  return at;
}

// The build's record of why it failed, said as the line.
void SayBuildFault(const EntityBuildFault& fault, std::size_t unitSection) {
  const ByteCount at = Counted(UnitPosition(unitSection, fault.unit));
  const int unit = fault.unit + 1;
  switch (fault.cause) {
    case EntityFault::None:
      break;
    case EntityFault::UnknownKind:
      std::snprintf(FailureReason, sizeof FailureReason, UnknownKindFormat, unit, Units.count,
                    at.text, Units.kind[fault.unit], KindRowCount - 1);
      break;
    case EntityFault::ConflictingFlags:
      std::snprintf(FailureReason, sizeof FailureReason, ConflictingFlagsFormat, unit, Units.count,
                    at.text, Units.flags[fault.unit]);
      break;
  }
}

// Where a conversion saves, through its working copy; none for a check.
struct SaveTarget {
  const WorkingCopy& copy;
  char* newOutputPath;
  const char* outputDirectory;
};

// The stages after the copy, in their order, over the first size bytes of
// SourceBytes; a check (no target) runs every one but the saves. The first
// stage that fails names the failure; no later stage runs.
const char* RunStages(std::size_t size, const SaveTarget* target) {
  SourceReader reader{SourceBytes, size, 0};
  if (!ReadSourceHeader(reader)) return ReadFailure(reader, HeaderFailureText);
  if (!ReadSourceMap(reader, Map)) return ReadFailure(reader, MapFailureText);
  const std::size_t unitSection = reader.next;
  if (!ReadUnitList(reader, Units)) return ReadFailure(reader, UnitsFailureText);
  if (target != nullptr &&
      !SaveImage(target->copy, target->newOutputPath, OutputPath, target->outputDirectory,
                 BaseName, TgrExtension, TgrImage, LayOutTgr(Map, TgrImage))) {
    return TgrSaveFailureText;
  }
  EntityBuildFault buildFault;
  if (!BuildEntityTable(Units, Table, buildFault)) {
    SayBuildFault(buildFault, unitSection);
    return EntityTableFailureText;
  }
  if (target != nullptr &&
      (!SaveImage(target->copy, target->newOutputPath, OutputPath, target->outputDirectory,
                  BaseName, EnlExtension, EnlImage, LayOutEnl(Table, EnlImage)) ||
       !FlushOutputFolder(target->copy))) {
    // Until the folder is on the disk, a power cut may take the new names.
    return EnlSaveFailureText;
  }
  return nullptr;
}

// The outcome of the stages: a failure's text into ConversionError.
bool Outcome(const char* failure) {
  if (failure == nullptr) return true;
  CopyText(failure, ConversionError);
  return false;
}

}  // namespace

bool ConvertFile(const char* sourcePath, const char* outputDirectory) {
  char temporaryPath[PathBufferSize];
  char newOutputPath[PathBufferSize];
  WorkingCopy copy;
  FailureReason[0] = '\0';
  ConversionSavedOutput = false;
  // The full path, then the working copy, which waits for any conversion in
  // the directory before: a failure of either is the copy's. Nothing past
  // what the reader can read is copied.
  if (!TakeFullPath(sourcePath, FullSourcePath, copy.failure)) {
    FormatCopyFailure(sourcePath, outputDirectory, copy.failure);
    return false;
  }
  // An earlier file of this run saved outputs of this name: this one is
  // neither copied nor read, and they stay whole.
  CutBaseName(FullSourcePath, BaseName);
  const char* earlierPath = nullptr;
  const char* savedName = nullptr;
  if (FindEarlierOutputs(BaseName, earlierPath, savedName)) {
    std::snprintf(FailureReason, sizeof FailureReason, SameNameFormat, earlierPath, savedName,
                  savedName);
    CopyText(TgrSaveFailureText, ConversionError);
    return false;
  }
  // A program directory so long that the working copy's path would not fit.
  if (!FormatConversionPaths(outputDirectory, temporaryPath, newOutputPath)) {
    FormatCopyFailure(sourcePath, outputDirectory, CopyFailure::PathTooLong);
    return false;
  }
  if (!MakeWorkingCopy(sourcePath, outputDirectory, temporaryPath, LongestSourceSize,
                       ConversionWaitNotice, copy)) {
    FormatCopyFailure(sourcePath, outputDirectory, copy.failure);
    return false;
  }

  const SaveTarget target{copy, newOutputPath, outputDirectory};
  const char* failure =
      RunStages(ReadWorkingCopy(copy, SourceBytes, sizeof SourceBytes), &target);
  RemoveWorkingCopy(copy, temporaryPath);
  // Every stage after the TGR save runs with that file saved.
  ConversionSavedOutput = failure == nullptr || failure == EntityTableFailureText ||
                          failure == EnlSaveFailureText;
  return Outcome(failure);
}

bool CheckFile(const char* sourcePath, SourceSummary& summary) {
  summary = SourceSummary{0, 0, 0};
  FailureReason[0] = '\0';
  // The copy stage's refusals without the copy: the same paths fail, with
  // the same reasons. No folder is written, so none fills a reason.
  char fullPath[PathBufferSize];
  std::size_t size = 0;
  CopyFailure copyFailure = CopyFailure::PathTooLong;
  if (!TakeFullPath(sourcePath, fullPath, copyFailure) ||
      !ReadSourceFile(sourcePath, SourceBytes, sizeof SourceBytes, size, copyFailure)) {
    FormatCopyFailure(sourcePath, "", copyFailure);
    return false;
  }
  if (!Outcome(RunStages(size, nullptr))) return false;
  summary = SourceSummary{Map.width, Map.height, Units.count > 0 ? Units.count : 0};
  return true;
}
