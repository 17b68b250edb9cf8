#include "conversion/conversion_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "conversion/buffered_stream.h"
#include "conversion/entity_translation.h"
#include "conversion/output_files.h"
#include "conversion/records.h"
#include "conversion/source_reader.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

const char* ProgramDirectory = nullptr;

char FullSourcePath[PathBufferSize];
char BaseName[PathBufferSize];
char OutputPath[PathBufferSize];
char ConversionError[ConversionErrorSize];

namespace {

// Room offered to the platform for the full path, in its units, terminator included.
constexpr std::size_t FullPathCapacity = 260;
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
  return PathLength(path) < static_cast<std::size_t>(PathUnitCapacity);
}

// The full path is taken of a copy of the typed path; one that does not fit
// the copy is refused whole.
bool TakeFullPath(const char* typedPath, char (&fullPath)[PathBufferSize]) {
  char workingPath[PathBufferSize];
  return FitsAsPath(typedPath) && CopyText(typedPath, workingPath) &&
         GetFullPath(workingPath, fullPath, sizeof fullPath, FullPathCapacity);
}

// False when the path would not fit whole: a cut path names another file.
bool FormatPath(char (&path)[PathBufferSize], const char* directory, const char* name,
                const char* extension) {
  const int length = std::snprintf(path, sizeof path, "%s%c%s%s", directory, PathSeparator, name,
                                   extension);
  return length >= 0 && length < PathBufferSize && FitsAsPath(path);
}

// The copy's failure text, cut where it does not fit between two characters,
// never inside one.
void FormatCopyFailure(const char* typedPath) {
  // The typed path is an argument, never the format: it may hold '%'.
  char whole[sizeof CopyFailureFormat + PathBufferSize];
  const int length = std::snprintf(whole, sizeof whole, CopyFailureFormat, typedPath);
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

// Formats the output's path into path, opens the output afresh, writes it
// and closes it; bytes refused at the close are lost, so a failed close
// fails the save too.
template <typename Record>
bool SaveOutput(char (&path)[PathBufferSize], const char* directory, const char* baseName,
                const char* extension, const Record& record) {
  if (!FormatPath(path, directory, baseName, extension)) return false;
  OutputStream output = OpenOutputStream(path);
  if (output.file == nullptr) return false;
  const bool written = WriteFields(output, record);
  const bool closed = CloseOutputStream(output);
  return written && closed;
}

}  // namespace

bool ConvertFile(const char* typedPath) {
  // Every conversion in a directory uses its one working file, so they take
  // turns until it is deleted; without the lock this one goes on as alone.
  DirectoryLock lock;
  LockDirectory(ProgramDirectory, lock);
  char temporaryPath[PathBufferSize];
  std::FILE* workingCopy = nullptr;
  // The full path, then the working copy: a failure of either is the copy's.
  // Nothing past what the reader can read is copied.
  if (!TakeFullPath(typedPath, FullSourcePath) ||
      !FormatPath(temporaryPath, ProgramDirectory, TemporaryCopyName, "") ||
      !CopyFileReplacing(typedPath, temporaryPath, LongestSourceSize, workingCopy)) {
    UnlockDirectory(lock);
    FormatCopyFailure(typedPath);
    return false;
  }
  CutBaseName(FullSourcePath, BaseName);

  // Opened by the copy itself: the reader reads the very file it made.
  SourceReader reader{InputStreamOver(workingCopy)};
  if (reader.stream.file == nullptr) {
    UnlockDirectory(lock);
    // Left on disk: the next conversion replaces it.
    CopyText(HeaderFailureText, ConversionError);
    return false;
  }
  SourceMap map;
  UnitList units;
  TgrImage image;
  EntityTable table;
  // The first stage that fails names the failure; no later stage runs.
  const char* failure = nullptr;
  if (!ReadSourceHeader(reader)) {
    failure = HeaderFailureText;
  } else if (!ReadSourceMap(reader, map)) {
    failure = MapFailureText;
  } else if (!ReadUnitList(reader, units)) {
    failure = UnitsFailureText;
  } else if (!SaveOutput(OutputPath, ProgramDirectory, BaseName, TgrExtension,
                         FillTgrImage(map, image))) {
    failure = TgrSaveFailureText;
  } else if (!BuildEntityTable(units, table)) {
    failure = EntityTableFailureText;
  } else if (!SaveOutput(OutputPath, ProgramDirectory, BaseName, EnlExtension, table)) {
    failure = EnlSaveFailureText;
  }

  CloseInputStream(reader.stream);
  ResetFileAttributes(temporaryPath);
  DeleteFileAt(temporaryPath);
  UnlockDirectory(lock);
  if (failure != nullptr) {
    CopyText(failure, ConversionError);
    return false;
  }
  return true;
}
