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
char ConversionError[ConversionErrorSize];

namespace {

// The paths of the conversion under way: the source's in full, the base
// name its outputs take, and the output being saved.
char FullSourcePath[PathBufferSize];
char BaseName[PathBufferSize];
char OutputPath[PathBufferSize];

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
// never inside one, and why it failed into reason.
void FormatCopyFailure(const char* sourcePath, const char* outputDirectory, CopyFailure failure,
                       char (&reason)[FailureReasonSize]) {
  if (sourcePath[0] == '\0') {
    CopyText(NoPathReason, reason);
  } else if (failure == CopyFailure::NameTaken) {
    std::snprintf(reason, sizeof reason, NameTakenFormat, TemporaryCopyName, outputDirectory);
  } else {
    std::snprintf(reason, sizeof reason, ReasonFormat(failure, outputDirectory), outputDirectory);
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
void SayEndInside(char (&reason)[FailureReasonSize], std::size_t size, const char* placeFormat,
                  int first = 0, int second = 0) {
  char place[64];
  std::snprintf(place, sizeof place, placeFormat, first, second);
  std::snprintf(reason, sizeof reason, EndsInsideFormat, Counted(size).text, place);
}

// The reader's record of why it failed, said as the line.
void SayReadFault(const SourceReader& reader, char (&reason)[FailureReasonSize]) {
  const ByteCount size = Counted(reader.size);
  const ByteCount at = Counted(reader.at);
  const int unit = reader.item + 1;
  switch (reader.fault) {
    case SourceFault::None:
      break;
    case SourceFault::TextTooLong:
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
      std::snprintf(reason, sizeof reason, NegativeSideFormat, Map.width, Map.height);
      break;
    case SourceFault::TooManyTiles:
      std::snprintf(reason, sizeof reason, TooManyTilesFormat, Map.width, Map.height,
                    Map.width * Map.height, TileCapacity);
      break;
    case SourceFault::EndsInTiles:
      SayEndInside(reason, reader.size, TilesPlace, reader.length, Map.width * Map.height);
      break;
    case SourceFault::EndsAtUnitCount:
      std::snprintf(reason, sizeof reason, EndsAtUnitCountFormat, size.text);
      break;
    case SourceFault::TooManyUnits:
      std::snprintf(reason, sizeof reason, TooManyUnitsFormat, Units.count,
                    UnitCapacity);
      break;
    case SourceFault::NameTooLong:
      std::snprintf(reason, sizeof reason, NameTooLongFormat, unit, Units.count,
                    at.text, reader.length, UnitNameCapacity - 1);
      break;
    case SourceFault::EndsInUnit:
      SayEndInside(reason, reader.size, UnitPlace, unit, Units.count);
      break;
  }
}

// The stage's text, once the line says why the reader failed.
const char* ReadFailure(const SourceReader& reader, const char* text,
                        char (&reason)[FailureReasonSize]) {
  SayReadFault(reader, reason);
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
void SayBuildFault(const EntityBuildFault& fault, std::size_t unitSection,
                   char (&reason)[FailureReasonSize]) {
  const ByteCount at = Counted(UnitPosition(unitSection, fault.unit));
  const int unit = fault.unit + 1;
  switch (fault.cause) {
    case EntityFault::None:
      break;
    case EntityFault::UnknownKind:
      std::snprintf(reason, sizeof reason, UnknownKindFormat, unit, Units.count,
                    at.text, Units.kind[fault.unit], KindRowCount - 1);
      break;
    case EntityFault::ConflictingFlags:
      std::snprintf(reason, sizeof reason, ConflictingFlagsFormat, unit, Units.count,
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

// The name of the output just saved: its path after the folder and the separator.
void NameSavedOutput(char (&name)[PathBufferSize], const char* outputDirectory) {
  CopyText(OutputPath + std::strlen(outputDirectory) + 1, name);
}

// The stages after the copy, in their order, over the first size bytes of
// SourceBytes; a check (no target) runs every one but the saves. The first
// stage that fails names the failure and says why into the outcome; no
// later stage runs. Each output saved is named in the outcome.
const char* RunStages(std::size_t size, const SaveTarget* target, ConversionOutcome& outcome) {
  SourceReader reader{SourceBytes, size, 0};
  if (!ReadSourceHeader(reader)) return ReadFailure(reader, HeaderFailureText, outcome.reason);
  if (!ReadSourceMap(reader, Map)) return ReadFailure(reader, MapFailureText, outcome.reason);
  const std::size_t unitSection = reader.next;
  if (!ReadUnitList(reader, Units)) return ReadFailure(reader, UnitsFailureText, outcome.reason);
  if (target != nullptr) {
    if (!SaveImage(target->copy, target->newOutputPath, OutputPath, target->outputDirectory,
                   BaseName, TgrExtension, TgrImage, LayOutTgr(Map, TgrImage))) {
      return TgrSaveFailureText;
    }
    CopyText(BaseName, outcome.baseName);
    NameSavedOutput(outcome.tgrName, target->outputDirectory);
  }
  EntityBuildFault buildFault;
  if (!BuildEntityTable(Units, Table, buildFault)) {
    SayBuildFault(buildFault, unitSection, outcome.reason);
    return EntityTableFailureText;
  }
  if (target != nullptr) {
    // Until the folder is on the disk, a power cut may take the new names.
    if (!SaveImage(target->copy, target->newOutputPath, OutputPath, target->outputDirectory,
                   BaseName, EnlExtension, EnlImage, LayOutEnl(Table, EnlImage)) ||
        !FlushOutputFolder(target->copy)) {
      return EnlSaveFailureText;
    }
    NameSavedOutput(outcome.enlName, target->outputDirectory);
  }
  outcome.summary = SourceSummary{Map.width, Map.height, Units.count > 0 ? Units.count : 0};
  return nullptr;
}

// Whether the stages passed; a failure's text goes into ConversionError.
bool Passed(const char* failure) {
  if (failure == nullptr) return true;
  CopyText(failure, ConversionError);
  return false;
}

// An outcome of nothing yet: each text ended where it begins, no buffer cleared.
void StartOutcome(ConversionOutcome& outcome) {
  outcome.converted = false;
  outcome.reason[0] = '\0';
  outcome.baseName[0] = '\0';
  outcome.tgrName[0] = '\0';
  outcome.enlName[0] = '\0';
  outcome.summary = SourceSummary{0, 0, 0};
}

}  // namespace

ConversionOutcome ConvertFile(const char* sourcePath, const char* outputDirectory,
                              void (*waitNotice)()) {
  char temporaryPath[PathBufferSize];
  char newOutputPath[PathBufferSize];
  WorkingCopy copy;
  ConversionOutcome outcome;
  StartOutcome(outcome);
  // The full path, then the working copy, which waits for any conversion in
  // the directory before: a failure of either is the copy's. Nothing past
  // what the reader can read is copied.
  if (!TakeFullPath(sourcePath, FullSourcePath, copy.failure)) {
    FormatCopyFailure(sourcePath, outputDirectory, copy.failure, outcome.reason);
    return outcome;
  }
  // An earlier file of this run saved outputs of this name: this one is
  // neither copied nor read, and they stay whole.
  CutBaseName(FullSourcePath, BaseName);
  const char* earlierPath = nullptr;
  const char* savedName = nullptr;
  if (FindEarlierOutputs(BaseName, earlierPath, savedName)) {
    std::snprintf(outcome.reason, sizeof outcome.reason, SameNameFormat, earlierPath, savedName,
                  savedName);
    CopyText(TgrSaveFailureText, ConversionError);
    return outcome;
  }
  // A program directory so long that the working copy's path would not fit.
  if (!FormatConversionPaths(outputDirectory, temporaryPath, newOutputPath)) {
    FormatCopyFailure(sourcePath, outputDirectory, CopyFailure::PathTooLong, outcome.reason);
    return outcome;
  }
  if (!MakeWorkingCopy(sourcePath, outputDirectory, temporaryPath, LongestSourceSize, waitNotice,
                       copy)) {
    FormatCopyFailure(sourcePath, outputDirectory, copy.failure, outcome.reason);
    return outcome;
  }

  const SaveTarget target{copy, newOutputPath, outputDirectory};
  const char* failure =
      RunStages(ReadWorkingCopy(copy, SourceBytes, sizeof SourceBytes), &target, outcome);
  RemoveWorkingCopy(copy, temporaryPath);
  outcome.converted = Passed(failure);
  return outcome;
}

ConversionOutcome CheckFile(const char* sourcePath) {
  ConversionOutcome outcome;
  StartOutcome(outcome);
  // The copy stage's refusals without the copy: the same paths fail, with
  // the same reasons. No folder is written, so none fills a reason.
  char fullPath[PathBufferSize];
  std::size_t size = 0;
  CopyFailure copyFailure = CopyFailure::PathTooLong;
  if (!TakeFullPath(sourcePath, fullPath, copyFailure) ||
      !ReadSourceFile(sourcePath, SourceBytes, sizeof SourceBytes, size, copyFailure)) {
    FormatCopyFailure(sourcePath, "", copyFailure, outcome.reason);
    return outcome;
  }
  outcome.converted = Passed(RunStages(size, nullptr, outcome));
  return outcome;
}
