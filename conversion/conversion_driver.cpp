#include "conversion/conversion_driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "conversion/conversion_records.h"
#include "conversion/entity_translation.h"
#include "conversion/output_files.h"
#include "conversion/records.h"
#include "conversion/source_reader.h"
#include "platform/file_system.h"

const char* ProgramDirectory = nullptr;
char ConversionError[ConversionErrorSize];

namespace {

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

// The separator between a directory and a name in it: none where the
// directory ends with one already (a root, or a folder given so), since two
// in a row are no path where names are taken as given (\\?\ on Windows).
const char* SeparatorAfter(const char* directory) {
  static const char separator[] = {PathSeparator, '\0'};
  const std::size_t length = std::strlen(directory);
  return length > 0 && directory[length - 1] == PathSeparator ? "" : separator;
}

// False when the path would not fit whole: a cut path names another file.
bool FormatPath(char (&path)[PathBufferSize], const char* directory, const char* name,
                const char* extension) {
  const int length = std::snprintf(path, sizeof path, "%s%s%s%s", directory,
                                   SeparatorAfter(directory), name, extension);
  return length >= 0 && static_cast<std::size_t>(length) < PathBufferSize && FitsAsPath(path);
}

// The name in directory at the end of a path that FormatPath made.
const char* NameIn(const char* path, const char* directory) {
  return path + std::strlen(directory) + std::strlen(SeparatorAfter(directory));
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

// Where a conversion saves: through its working copy and the new file at
// newOutputPath, into the run's folder, under the source's base name.
struct SaveTarget {
  const WorkingCopy& copy;
  char* newOutputPath;
  const RunRecord& run;
  const char* baseName;
};

// Saves the image as the output of that extension, named in name and known
// by saved once it is saved; why it failed, in reason.
bool SaveImage(const SaveTarget& target, const char* extension, const uint8_t* image,
               std::size_t size, char (&name)[PathBufferSize], FileIdentity& saved,
               char (&reason)[FailureReasonSize]) {
  const char* folder = target.run.outputDirectory;
  char path[PathBufferSize];
  if (!FormatPath(path, folder, target.baseName, extension)) {
    CopyText(PathTooLongReason, reason);
    return false;
  }
  SaveOutcome save;
  if (!SaveOutput(target.copy, target.newOutputPath, path, image, size, save)) {
    SaySaveFailure(save.failure, NameIn(path, folder), folder, reason);
    return false;
  }
  CopyText(NameIn(path, folder), name);
  saved = save.saved;
  return true;
}

// Whether an output's name leads to a file that an earlier file of the run
// saved, by a name that is not its own (a short name on Windows); then the
// line says which.
bool LeadsToASavedOutput(const SaveTarget& target, char (&reason)[FailureReasonSize]) {
  if (!HoldsIdentities(target.run)) return false;
  for (const char* extension : {TgrExtension, EnlExtension}) {
    char path[PathBufferSize];
    FileIdentity standing;
    const char* earlierPath = nullptr;
    const char* savedName = nullptr;
    if (FormatPath(path, target.run.outputDirectory, target.baseName, extension) &&
        IdentifyFile(path, standing) &&
        FindSavedIdentity(target.run, standing, true, earlierPath, savedName)) {
      SaySameName(earlierPath, savedName, reason);
      return true;
    }
  }
  return false;
}

// The reader's failure: its stage's text, once the line says why.
const char* ReadFailure(const SourceReader& reader, const char* text,
                        ConversionOutcome& outcome) {
  SayReadFault(reader, Map, Units, outcome.reason);
  return text;
}

// The stages after the copy, in their order, over the first size bytes of
// SourceBytes; a check (no target) runs every one but the saves. The first
// stage that fails names the failure and says why into the outcome; no
// later stage runs. Each output saved is named in the outcome.
const char* RunStages(std::size_t size, const SaveTarget* target, ConversionOutcome& outcome) {
  SourceReader reader{SourceBytes, size, 0};
  if (!ReadSourceHeader(reader)) return ReadFailure(reader, HeaderFailureText, outcome);
  if (!ReadSourceMap(reader, Map)) return ReadFailure(reader, MapFailureText, outcome);
  const std::size_t unitSection = reader.next;
  if (!ReadUnitList(reader, Units)) return ReadFailure(reader, UnitsFailureText, outcome);
  if (target != nullptr) {
    // Both names are looked at before either output is written.
    if (LeadsToASavedOutput(*target, outcome.reason) ||
        !SaveImage(*target, TgrExtension, TgrImage, LayOutTgr(Map, TgrImage), outcome.tgrName,
                   outcome.tgrIdentity, outcome.reason)) {
      return TgrSaveFailureText;
    }
    CopyText(target->baseName, outcome.baseName);
  }
  EntityBuildFault buildFault;
  if (!BuildEntityTable(Units, Table, buildFault)) {
    SayBuildFault(buildFault, Units, unitSection, outcome.reason);
    return EntityTableFailureText;
  }
  if (target != nullptr) {
    // Until the folder is on the disk, a power cut may take the new names.
    if (!SaveImage(*target, EnlExtension, EnlImage, LayOutEnl(Table, EnlImage), outcome.enlName,
                   outcome.enlIdentity, outcome.reason)) {
      return EnlSaveFailureText;
    }
    SaveFailure flush;
    if (!FlushOutputFolder(target->copy, flush)) {
      SaySaveFailure(flush, "", target->run.outputDirectory, outcome.reason);
      outcome.enlName[0] = '\0';
      return EnlSaveFailureText;
    }
  }
  outcome.summary = SourceSummary{Map.width, Map.height, Units.count > 0 ? Units.count : 0};
  return nullptr;
}

// An outcome of nothing yet: each text ended where it begins, no buffer cleared.
void StartOutcome(ConversionOutcome& outcome) {
  outcome.converted = false;
  outcome.reason[0] = '\0';
  outcome.baseName[0] = '\0';
  outcome.tgrName[0] = '\0';
  outcome.enlName[0] = '\0';
  outcome.summary = SourceSummary{0, 0, 0};
  outcome.sourceIdentity = FileIdentity{};
  outcome.tgrIdentity = FileIdentity{};
  outcome.enlIdentity = FileIdentity{};
}

// The end of a conversion or a check, which failed with that text unless it
// is null. Nothing else writes ConversionError.
ConversionOutcome& Ended(ConversionOutcome& outcome, const char* failure) {
  outcome.converted = failure == nullptr;
  if (failure != nullptr) CopyText(failure, ConversionError);
  return outcome;
}

// The copy stage's failure, its text and its reason naming the folder.
ConversionOutcome& CopyFailed(ConversionOutcome& outcome, const char* sourcePath,
                              CopyFailure failure, ReasonFolder folder) {
  char text[ConversionErrorSize];
  SayCopyFailure(sourcePath, failure, folder, text, outcome.reason);
  return Ended(outcome, text);
}

}  // namespace

ConversionOutcome ConvertFile(const char* sourcePath, const RunRecord& run,
                              void (*waitNotice)()) {
  const ReasonFolder folder{run.outputDirectory, run.programFolder};
  ConversionOutcome outcome;
  StartOutcome(outcome);
  // The full path, then the working copy, which waits for any conversion in
  // the directory before: a failure of either is the copy's. Nothing past
  // what the reader can read is copied.
  char fullPath[PathBufferSize];
  CopyFailure failure = CopyFailure::PathTooLong;
  if (!TakeFullPath(sourcePath, fullPath, failure)) {
    return CopyFailed(outcome, sourcePath, failure, folder);
  }
  // An earlier file of this run saved outputs of this name: this one is
  // neither copied nor read, and they stay whole.
  char baseName[PathBufferSize];
  CutBaseName(fullPath, baseName);
  const char* earlierPath = nullptr;
  const char* savedName = nullptr;
  if (FindSavedFile(run, baseName, earlierPath, savedName)) {
    SaySameName(earlierPath, savedName, outcome.reason);
    return Ended(outcome, TgrSaveFailureText);
  }
  // A folder so long that the working copy's path would not fit.
  char temporaryPath[PathBufferSize];
  char newOutputPath[PathBufferSize];
  if (!FormatConversionPaths(run.outputDirectory, temporaryPath, newOutputPath)) {
    return CopyFailed(outcome, sourcePath, CopyFailure::PathTooLong, folder);
  }
  WorkingCopy copy;
  if (!MakeWorkingCopy(sourcePath, run.outputDirectory, temporaryPath, LongestSourceSize,
                       waitNotice, copy)) {
    return CopyFailed(outcome, sourcePath, copy.failure, folder);
  }
  // The same source again by a name of another spelling: refused as its
  // base name would have been, its copy made only to tell who it is.
  if (FindSavedIdentity(run, copy.source, false, earlierPath, savedName)) {
    RemoveWorkingCopy(copy, temporaryPath);
    SaySameName(earlierPath, savedName, outcome.reason);
    return Ended(outcome, TgrSaveFailureText);
  }
  outcome.sourceIdentity = copy.source;
  const SaveTarget target{copy, newOutputPath, run, baseName};
  const char* stageFailure =
      RunStages(ReadWorkingCopy(copy, SourceBytes, sizeof SourceBytes), &target, outcome);
  RemoveWorkingCopy(copy, temporaryPath);
  return Ended(outcome, stageFailure);
}

void NoteConversion(RunRecord& run, const char* sourcePath, const ConversionOutcome& outcome) {
  if (outcome.tgrName[0] == '\0') return;
  FileIdentities identities{outcome.sourceIdentity, {outcome.tgrIdentity, outcome.enlIdentity},
                            outcome.enlName[0] != '\0' ? 2 : 1};
  NoteSavedFile(run, sourcePath, outcome.baseName, &identities);
}

ConversionOutcome CheckFile(const char* sourcePath) {
  ConversionOutcome outcome;
  StartOutcome(outcome);
  // The copy stage's refusals without the copy: the same paths fail, with
  // the same reasons. No folder is written, so none fills a reason.
  const ReasonFolder noFolder{"", false};
  char fullPath[PathBufferSize];
  std::size_t size = 0;
  CopyFailure failure = CopyFailure::PathTooLong;
  if (!TakeFullPath(sourcePath, fullPath, failure) ||
      !ReadSourceFile(sourcePath, SourceBytes, sizeof SourceBytes, size, failure)) {
    return CopyFailed(outcome, sourcePath, failure, noFolder);
  }
  return Ended(outcome, RunStages(size, nullptr, outcome));
}

ConversionOutcome RefuseFile(const char* sourcePath, const char* reason) {
  ConversionOutcome outcome;
  StartOutcome(outcome);
  CopyText(reason, outcome.reason);
  char text[ConversionErrorSize];
  SayCopyFailureText(sourcePath, text);
  return Ended(outcome, text);
}

bool OutputFolderTakesFiles(const char* outputDirectory) {
  constexpr std::size_t CopyNameLength = sizeof TemporaryCopyName - 1;
  constexpr std::size_t NewOutputNameLength = NewOutputNameSize - 1;
  constexpr std::size_t LongestNameMade =
      CopyNameLength > NewOutputNameLength ? CopyNameLength : NewOutputNameLength;
  // The folder, a separator, the name and the terminator.
  return PathLength(outputDirectory) + 1 + LongestNameMade + 1 <= PathUnitCapacity;
}
