#include "conversion/conversion_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "conversion/buffered_stream.h"
#include "conversion/entity_translation.h"
#include "conversion/records.h"
#include "conversion/source_reader.h"
#include "platform/file_system.h"

const char* ProgramDirectory = nullptr;

char FullSourcePath[PathBufferSize];
char BaseName[PathBufferSize];
char OutputPath[PathBufferSize];
char ConversionError[ConversionErrorSize];

namespace {

// Room offered to the platform for the full path, terminator included.
constexpr std::size_t FullPathCapacity = 260;
constexpr char TemporaryCopyName[] = "temp.bin";
constexpr char TgrExtension[] = ".tgr";
constexpr char EnlExtension[] = ".enl";
constexpr uint8_t TgrMagic[4] = {'T', 'G', 'R', 0x10};

struct TgrImage {
  uint8_t magic[4];
  int16_t width;
  int16_t height;
  alignas(CopyAlignment) uint8_t tiles[TileCapacity];
};

// False when text does not fit whole.
template <std::size_t Size>
bool CopyText(const char* text, char (&buffer)[Size]) {
  const std::size_t length = std::strlen(text);
  if (length >= Size) return false;
  std::memcpy(buffer, text, length + 1);
  return true;
}

// The full path is taken of a copy of the typed path; one that does not fit
// the copy is refused whole.
bool TakeFullPath(const char* typedPath, char (&fullPath)[PathBufferSize]) {
  char workingPath[PathBufferSize];
  return CopyText(typedPath, workingPath) && GetFullPath(workingPath, fullPath, FullPathCapacity);
}

// False when the path would not fit whole: a cut path names another file.
bool FormatPath(char (&path)[PathBufferSize], const char* directory, const char* name,
                const char* extension) {
  const int length = std::snprintf(path, sizeof path, "%s%c%s%s", directory, PathSeparator, name,
                                   extension);
  return length >= 0 && length < PathBufferSize;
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

const TgrImage& FillTgrImage(const SourceMap& map, TgrImage& image) {
  std::memcpy(image.magic, TgrMagic, sizeof image.magic);
  image.width = map.width;
  image.height = map.height;
  const int32_t tileCount = static_cast<int32_t>(map.width) * map.height;
  if (tileCount > 0) std::memcpy(image.tiles, map.tiles, static_cast<std::size_t>(tileCount));
  return image;
}

// Little-endian whatever the host's order; the compiler makes it one store.
template <typename Unsigned>
inline void StoreLittleEndian(uint8_t* bytes, Unsigned value) {
  for (std::size_t k = 0; k < sizeof value; ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * k));
}

struct WordBytes {
  uint8_t bytes[2];
};

inline WordBytes LittleEndianBytes(int value) {
  WordBytes word;
  StoreLittleEndian(word.bytes, static_cast<uint16_t>(value));
  return word;
}

// One request of two bytes.
inline bool WriteWord(OutputStream& file, int value) {
  return PutBytes(file, LittleEndianBytes(value).bytes, 2);
}

bool WriteFields(OutputStream& file, const TgrImage& image) {
  if (!PutBytes(file, image.magic, 4) || !WriteWord(file, image.width) ||
      !WriteWord(file, image.height)) {
    return false;
  }
  const int32_t tileCount = static_cast<int32_t>(image.width) * image.height;
  int32_t i = 0;
  while (i < tileCount) {
    // One request per tile byte; the tiles that the buffer has room for
    // need one check for the run.
    const std::size_t run =
        std::min(static_cast<std::size_t>(tileCount - i), RoomLeft(file));
    OutputStream stream = file;  // in a local, its position stays in a register
    for (std::size_t k = 0; k < run; ++k) PutBuffered(stream, &image.tiles[i + k], 1);
    file = stream;
    i += static_cast<int32_t>(run);
    if (i == tileCount) break;
    // The buffer is full: this request writes it out first.
    if (!PutBytes(file, &image.tiles[i], 1)) return false;
    ++i;
  }
  return true;
}

constexpr std::size_t EntityRecordSize = 6 * 2;

inline uint64_t Word(int value) {
  return static_cast<uint16_t>(value);
}

// The six one-word requests of each of run entities from first, where the
// buffer has room for all of them: the same bytes, each record laid down in
// two stores, not six, since this loop is bound by its stores.
inline void PutBufferedRecords(OutputStream& file, const EntityTable& table, int first, int run) {
  uint8_t* record = file.buffer + file.used;
  for (int i = first; i < first + run; ++i) {
    const uint64_t words = Word(table.word1[i]) | Word(table.word2[i]) << 16 |
                           Word(table.word3[i]) << 32 | Word(table.nameNumber[i]) << 48;
    const uint32_t last = static_cast<uint32_t>(Word(table.type[i]) | Word(table.flags[i]) << 16);
    StoreLittleEndian(record, words);
    StoreLittleEndian(record + sizeof words, last);
    record += EntityRecordSize;
  }
  file.used += static_cast<std::size_t>(run) * EntityRecordSize;
}

bool WriteFields(OutputStream& file, const EntityTable& table) {
  if (!PutBytes(file, table.magic, 4) || !WriteWord(file, table.count) ||
      !WriteWord(file, table.reserved)) {
    return false;
  }
  const int count = table.count;
  int i = 0;
  while (i < count) {
    const int run = static_cast<int>(
        std::min(static_cast<std::size_t>(count - i), RoomLeft(file) / EntityRecordSize));
    PutBufferedRecords(file, table, i, run);
    i += run;
    if (i == count) break;
    // The buffer cannot hold this record whole: a word at a time, the one
    // that finds it full writing it out first.
    if (!WriteWord(file, table.word1[i]) || !WriteWord(file, table.word2[i]) ||
        !WriteWord(file, table.word3[i]) || !WriteWord(file, table.nameNumber[i]) ||
        !WriteWord(file, table.type[i]) || !WriteWord(file, table.flags[i])) {
      return false;
    }
    ++i;
  }
  return true;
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
  // The full path, then the working copy: a failure of either is the copy's.
  // Nothing past what the reader can read is copied.
  if (!TakeFullPath(typedPath, FullSourcePath) ||
      !FormatPath(temporaryPath, ProgramDirectory, TemporaryCopyName, "") ||
      !CopyFileReplacing(typedPath, temporaryPath, LongestSourceSize)) {
    UnlockDirectory(lock);
    // The typed path is an argument, never the format: it may hold '%'.
    std::snprintf(ConversionError, sizeof ConversionError, CopyFailureFormat, typedPath);
    return false;
  }
  CutBaseName(FullSourcePath, BaseName);

  SourceReader reader{OpenInputStream(temporaryPath)};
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
