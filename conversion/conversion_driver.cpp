#include "conversion/conversion_driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "conversion/entity_translation.h"
#include "conversion/records.h"
#include "conversion/source_reader.h"
#include "platform/file_system.h"
#include "platform/stream_io.h"

const char* ProgramDirectory = nullptr;

char FullSourcePath[PathBufferSize];
char BaseName[PathBufferSize];
char OutputPath[PathBufferSize];
char ConversionError[ConversionErrorSize];

namespace {

// Room offered to the platform for the full path, terminator included.
constexpr std::size_t FullPathCapacity = 260;
constexpr char TemporaryCopyName[] = "temp.bin";
constexpr uint8_t TgrMagic[4] = {'T', 'G', 'R', 0x10};

struct TgrImage {
  uint8_t magic[4];
  int16_t width;
  int16_t height;
  uint8_t tiles[TileCapacity];
};

void SetConversionError(const char* text) {
  std::snprintf(ConversionError, sizeof ConversionError, "%s", text);
}

// False when the path would not fit whole: a cut path names another file.
bool FormatPath(char (&path)[PathBufferSize], const char* name, const char* extension) {
  const int length = std::snprintf(path, sizeof path, "%s%c%s%s", ProgramDirectory,
                                   PathSeparator, name, extension);
  return length >= 0 && length < PathBufferSize;
}

// The file name after the last separator, without its last extension.
void CutBaseName() {
  char scratch[PathBufferSize];
  std::memcpy(scratch, FullSourcePath, sizeof scratch);
  char* separator = std::strrchr(scratch, PathSeparator);
  char* fileName = separator != nullptr ? separator + 1 : scratch;
  char* dot = std::strrchr(fileName, '.');
  if (dot != nullptr) *dot = '\0';
  std::snprintf(BaseName, sizeof BaseName, "%s", fileName);
}

// Stages 1 and 2: the full path of the typed path, then the working copy.
bool MakeTemporaryCopy(const char* typedPath, char (&temporaryPath)[PathBufferSize]) {
  char workingPath[PathBufferSize];
  const std::size_t typedLength = std::strlen(typedPath);
  if (typedLength >= sizeof workingPath) return false;
  std::memcpy(workingPath, typedPath, typedLength + 1);
  return GetFullPath(workingPath, FullSourcePath, FullPathCapacity) &&
         FormatPath(temporaryPath, TemporaryCopyName, "") &&
         CopyFileReplacing(typedPath, temporaryPath, LongestSourceSize);
}

bool WriteBytes(std::FILE* file, const uint8_t* bytes, std::size_t count) {
  return WriteItems(bytes, 1, count, file) == count;
}

// Little-endian whatever the host's order, in one request of two bytes.
bool WriteWord(std::FILE* file, int value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF),
                            static_cast<uint8_t>((value >> 8) & 0xFF)};
  return WriteItems(bytes, 2, 1, file) == 1;
}

bool WriteTgrFields(std::FILE* file, const TgrImage& image) {
  if (!WriteBytes(file, image.magic, 4) || !WriteWord(file, image.width) ||
      !WriteWord(file, image.height)) {
    return false;
  }
  const int32_t tileCount = static_cast<int32_t>(image.width) * image.height;
  for (int32_t i = 0; i < tileCount; ++i) {
    if (!WriteBytes(file, &image.tiles[i], 1)) return false;
  }
  return true;
}

bool WriteEnlFields(std::FILE* file, const EntityTable& table) {
  if (!WriteBytes(file, table.magic, 4) || !WriteWord(file, table.count) ||
      !WriteWord(file, table.reserved)) {
    return false;
  }
  for (int i = 0; i < table.count; ++i) {
    if (!WriteWord(file, table.word1[i]) || !WriteWord(file, table.word2[i]) ||
        !WriteWord(file, table.word3[i]) || !WriteWord(file, table.nameNumber[i]) ||
        !WriteWord(file, table.type[i]) || !WriteWord(file, table.flags[i])) {
      return false;
    }
  }
  return true;
}

// Opens the output afresh, writes it and closes it; a failed close loses
// buffered bytes, so it fails the save too.
template <typename Record>
bool SaveOutput(const char* extension, const Record& record,
                bool (*writeFields)(std::FILE*, const Record&)) {
  if (!FormatPath(OutputPath, BaseName, extension)) return false;
  std::FILE* file = OpenStream(OutputPath, "wb");
  if (file == nullptr) return false;
  const bool written = writeFields(file, record);
  const bool closed = CloseStream(file);
  return written && closed;
}

void FillTgrImage(const SourceMap& map, TgrImage& image) {
  std::memcpy(image.magic, TgrMagic, sizeof image.magic);
  image.width = map.width;
  image.height = map.height;
  const int32_t tileCount = static_cast<int32_t>(map.width) * map.height;
  if (tileCount > 0) std::memcpy(image.tiles, map.tiles, static_cast<std::size_t>(tileCount));
}

// Stages 5 to 11 over the opened working copy; the failure text, or null.
const char* ConvertOpenedCopy(std::FILE* temporaryCopy) {
  SourceReader reader{temporaryCopy};
  SourceMap map;
  UnitList units;
  if (!ReadSourceHeader(reader)) return "Invalid or corrupted Trevok file";
  if (!ReadSourceMap(reader, map)) return "Map size is invalid or corrupted";
  if (!ReadUnitList(reader, units)) return "NPC data is invalid";

  TgrImage image;
  FillTgrImage(map, image);
  if (!SaveOutput(".tgr", image, WriteTgrFields)) return "Failure saving TGR file";

  EntityTable table;
  if (!BuildEntityTable(units, table)) return "Failure building ENL file";
  if (!SaveOutput(".enl", table, WriteEnlFields)) return "Failure saving ENL file";
  return nullptr;
}

bool ConvertThroughTemporaryCopy(const char* typedPath) {
  char temporaryPath[PathBufferSize];
  if (!MakeTemporaryCopy(typedPath, temporaryPath)) {
    // The typed path is an argument, never the format: it may hold '%'.
    std::snprintf(ConversionError, sizeof ConversionError, "Couldn't locate file in '%s'",
                  typedPath);
    return false;
  }
  CutBaseName();

  std::FILE* temporaryCopy = OpenStream(temporaryPath, "rb");
  if (temporaryCopy == nullptr) {
    // Left on disk: the next conversion replaces it.
    SetConversionError("Invalid or corrupted Trevok file");
    return false;
  }
  const char* failure = ConvertOpenedCopy(temporaryCopy);

  CloseStream(temporaryCopy);
  ResetFileAttributes(temporaryPath);
  DeleteFileAt(temporaryPath);
  if (failure != nullptr) {
    SetConversionError(failure);
    return false;
  }
  return true;
}

}  // namespace

bool ConvertFile(const char* typedPath) {
  // Every conversion in a directory uses its one working file, so they take
  // turns; without the lock this one goes on as it would alone.
  DirectoryLock lock;
  LockDirectory(ProgramDirectory, lock);
  const bool converted = ConvertThroughTemporaryCopy(typedPath);
  UnlockDirectory(lock);
  return converted;
}
