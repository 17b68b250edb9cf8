#include "conversion/output_files.h"

#include <algorithm>
#include <cstring>

#include "conversion/byte_order.h"

namespace {

constexpr uint8_t TgrMagic[4] = {'T', 'G', 'R', 0x10};

// One request of two bytes.
inline bool WriteWord(OutputStream& file, int value) {
  uint8_t bytes[2];
  StoreLittleEndian(bytes, static_cast<uint16_t>(value));
  return PutBytes(file, bytes, 2);
}

}  // namespace

const TgrImage& FillTgrImage(const SourceMap& map, TgrImage& image) {
  std::memcpy(image.magic, TgrMagic, sizeof image.magic);
  image.width = map.width;
  image.height = map.height;
  const int32_t tileCount = static_cast<int32_t>(map.width) * map.height;
  if (tileCount > 0) std::memcpy(image.tiles, map.tiles, static_cast<std::size_t>(tileCount));
  return image;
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

namespace {

constexpr std::size_t EntityRecordSize = 6 * 2;

inline uint64_t Word(int value) {
  return static_cast<uint16_t>(value);
}

// One entity's six words in two stores, not six.
inline void StoreRecord(uint8_t* record, const EntityTable& table, int i) {
  const uint64_t words = Word(table.word1[i]) | Word(table.word2[i]) << 16 |
                         Word(table.word3[i]) << 32 | Word(table.nameNumber[i]) << 48;
  const uint32_t last = static_cast<uint32_t>(Word(table.type[i]) | Word(table.flags[i]) << 16);
  StoreLittleEndian(record, words);
  StoreLittleEndian(record + sizeof words, last);
}

// Eight words of one array, and the same lanes read as four pairs of words.
typedef int16_t WordLanes __attribute__((vector_size(16)));
typedef int32_t PairLanes __attribute__((vector_size(16)));
constexpr int LaneCount = sizeof(WordLanes) / sizeof(int16_t);

inline WordLanes LoadLanes(const void* words) {
  WordLanes lanes;
  std::memcpy(&lanes, words, sizeof lanes);
  return lanes;
}

inline void StoreLanes(uint8_t* bytes, PairLanes lanes) {
  std::memcpy(bytes, &lanes, sizeof lanes);
}

// Four entities whose word pairs stand in ab (word1, word2), cd (word3,
// nameNumber) and ef (type, flags), laid out in file order, four pairs to a
// store: ab0 cd0 ef0 ab1 | cd1 ef1 ab2 cd2 | ef2 ab3 cd3 ef3.
inline void StoreFourRecords(uint8_t* records, PairLanes ab, PairLanes cd, PairLanes ef) {
  StoreLanes(records, __builtin_shufflevector(__builtin_shufflevector(ab, cd, 0, 4, 0, 1), ef,
                                              0, 1, 4, 3));
  StoreLanes(records + 16, __builtin_shufflevector(__builtin_shufflevector(ab, cd, 5, 2, 2, 6),
                                                   ef, 0, 5, 1, 3));
  StoreLanes(records + 32, __builtin_shufflevector(__builtin_shufflevector(ab, cd, 3, 3, 7, 7),
                                                   ef, 6, 0, 2, 7));
}

// Entities first to first + 7: the six arrays read eight words at a time
// and interleaved in registers. A little-endian host holds its words in
// the file's order already.
inline void StoreEightRecords(uint8_t* records, const EntityTable& table, int first) {
  const WordLanes word1 = LoadLanes(&table.word1[first]);
  const WordLanes word2 = LoadLanes(&table.word2[first]);
  const WordLanes word3 = LoadLanes(&table.word3[first]);
  const WordLanes nameNumber = LoadLanes(&table.nameNumber[first]);
  const WordLanes type = LoadLanes(&table.type[first]);
  const WordLanes flags = LoadLanes(&table.flags[first]);
  StoreFourRecords(records,
                   PairLanes(__builtin_shufflevector(word1, word2, 0, 8, 1, 9, 2, 10, 3, 11)),
                   PairLanes(__builtin_shufflevector(word3, nameNumber, 0, 8, 1, 9, 2, 10, 3, 11)),
                   PairLanes(__builtin_shufflevector(type, flags, 0, 8, 1, 9, 2, 10, 3, 11)));
  StoreFourRecords(records + 4 * EntityRecordSize,
                   PairLanes(__builtin_shufflevector(word1, word2, 4, 12, 5, 13, 6, 14, 7, 15)),
                   PairLanes(__builtin_shufflevector(word3, nameNumber, 4, 12, 5, 13, 6, 14, 7, 15)),
                   PairLanes(__builtin_shufflevector(type, flags, 4, 12, 5, 13, 6, 14, 7, 15)));
}

// The six one-word requests of each of run entities from first, where the
// buffer has room for all of them: the same bytes, laid down in few wide
// stores, since this loop is bound by its stores.
inline void PutBufferedRecords(OutputStream& file, const EntityTable& table, int first, int run) {
  uint8_t* record = file.buffer + file.used;
  int i = first;
  if (HostIsLittleEndian) {
    for (; i + LaneCount <= first + run; i += LaneCount) {
      StoreEightRecords(record, table, i);
      record += LaneCount * EntityRecordSize;
    }
  }
  for (; i < first + run; ++i) {
    StoreRecord(record, table, i);
    record += EntityRecordSize;
  }
  file.used += static_cast<std::size_t>(run) * EntityRecordSize;
}

}  // namespace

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

