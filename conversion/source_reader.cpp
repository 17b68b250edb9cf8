#include "conversion/source_reader.h"

#include <cstdint>
#include <cstring>

#include "conversion/byte_order.h"

namespace {

// The header, read and dropped: nothing of it is compared or kept.
struct SourceHeader {
  uint8_t text1[Text1SlotSize];
  uint8_t text2[OtherTextSlotSize];
  uint8_t text3[OtherTextSlotSize];
  uint8_t text4[OtherTextSlotSize];
  uint8_t text5[OtherTextSlotSize];
  uint8_t text6[OtherTextSlotSize];
  uint8_t headerWord1[2];
  uint8_t headerWord2[2];
  uint8_t headerByte;
  uint8_t headerTriplet[3];
};

bool ReadBytes(InputStream& stream, void* bytes, std::size_t count) {
  return TakeBytes(stream, bytes, count);
}

bool ReadByte(InputStream& stream, uint8_t& value) {
  return TakeBytes(stream, &value, 1);
}

// Assembled little-endian whatever the host's order.
int16_t LittleEndianWord(const uint8_t (&bytes)[2]) {
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

// One request of two bytes.
bool ReadWord(InputStream& stream, int16_t& value) {
  uint8_t bytes[2];
  if (!TakeBytes(stream, bytes, 2)) return false;
  value = LittleEndianWord(bytes);
  return true;
}

// A length byte of 0 or 0x80 to 0xFF is an empty text with no bytes following.
bool ReadHeaderText(InputStream& stream, uint8_t* slot, int slotSize) {
  uint8_t lengthByte;
  if (!ReadByte(stream, lengthByte)) return false;
  const int length = static_cast<int8_t>(lengthByte);
  if (length <= 0) return true;
  if (length >= slotSize) return false;
  return ReadBytes(stream, slot, static_cast<std::size_t>(length));
}

bool ReadHeader(InputStream& stream) {
  SourceHeader header;
  uint8_t* const texts[HeaderTextCount] = {header.text1, header.text2, header.text3,
                                           header.text4, header.text5, header.text6};
  for (int i = 0; i < HeaderTextCount; ++i) {
    const int slotSize = i == 0 ? Text1SlotSize : OtherTextSlotSize;
    if (!ReadHeaderText(stream, texts[i], slotSize)) return false;
  }
  return ReadBytes(stream, header.headerWord1, 2) && ReadBytes(stream, header.headerWord2, 2) &&
         ReadByte(stream, header.headerByte) && ReadBytes(stream, header.headerTriplet, 3);
}

bool ReadMap(InputStream& stream, SourceMap& map) {
  if (!ReadWord(stream, map.width) || !ReadWord(stream, map.height)) return false;
  const int32_t tileCount = static_cast<int32_t>(map.width) * static_cast<int32_t>(map.height);
  if (tileCount < 0 || tileCount > TileCapacity) return false;
  if (tileCount == 0) return true;
  return ReadBytes(stream, map.tiles, static_cast<std::size_t>(tileCount));
}

void TakeBufferedWord(InputStream& stream, int16_t& value) {
  uint8_t bytes[2];
  TakeBuffered(stream, bytes, 2);
  value = LittleEndianWord(bytes);
}

// The fields of unit i up to its name length, from a buffer that holds the
// longest record whole: one check for the record, then a copy per field.
void TakeBufferedUnitFields(InputStream& stream, UnitList& units, int i) {
  TakeBuffered(stream, &units.flags[i], 1);
  TakeBuffered(stream, &units.kind[i], 1);
  TakeBuffered(stream, &units.variant[i], 1);
  TakeBufferedWord(stream, units.word1[i]);
  TakeBufferedWord(stream, units.word2[i]);
  TakeBufferedWord(stream, units.word3[i]);
  TakeBuffered(stream, &units.nameLength[i], 1);
}

// Where the buffer holds four of the longest records, the four units are
// read as a group: their fields are taken in order as ever, but the four
// values of each field go into the list in one store, since this loop is
// bound by its stores, and each name in one copy of its whole slot.
constexpr int GroupSize = 4;
// Where a record's fields stand, in the order TakeBufferedUnitFields takes them.
constexpr int FlagsAt = 0, KindAt = 1, VariantAt = 2, Word1At = 3, Word2At = 5, Word3At = 7,
              NameLengthAt = 9;
constexpr int UnitFieldsSize = NameLengthAt + 1;
static_assert(UnitFieldsSize + UnitNameCapacity - 1 == LongestUnitRecordSize,
              "a record is its fields and its name");
// The last name's slot reaches one byte past its record.
constexpr std::size_t LongestGroupSize = GroupSize * LongestUnitRecordSize + 1;

int16_t WordAt(const uint8_t* bytes) {
  return LittleEndianWord({bytes[0], bytes[1]});
}

// False, taking nothing, when a name of the group is too long: the group is
// then read a unit at a time, which stops at that unit.
bool TakeBufferedGroup(InputStream& stream, UnitList& units, int first) {
  const uint8_t* record[GroupSize];
  const uint8_t* next = stream.buffer + stream.next;
  for (int k = 0; k < GroupSize; ++k) {
    record[k] = next;
    // Wide, so that the next record's place is one addition away.
    const std::size_t nameLength = next[NameLengthAt];
    if (nameLength >= UnitNameCapacity) return false;
    next += nameLength;
    next += UnitFieldsSize;
  }
  uint32_t flags = 0, kinds = 0, variants = 0, nameLengths = 0;
  uint64_t words1 = 0, words2 = 0, words3 = 0;
  for (int k = 0; k < GroupSize; ++k) {
    const uint8_t* field = record[k];
    flags |= InLane<uint32_t>(field[FlagsAt], k);
    kinds |= InLane<uint32_t>(field[KindAt], k);
    variants |= InLane<uint32_t>(field[VariantAt], k);
    words1 |= InLane<uint64_t>(WordAt(field + Word1At), k);
    words2 |= InLane<uint64_t>(WordAt(field + Word2At), k);
    words3 |= InLane<uint64_t>(WordAt(field + Word3At), k);
    nameLengths |= InLane<uint32_t>(field[NameLengthAt], k);
    // A unit without a name leaves its slot as it was.
    if (field[NameLengthAt] != 0) {
      std::memcpy(units.name[first + k], field + UnitFieldsSize, UnitNameCapacity);
    }
  }
  std::memcpy(&units.flags[first], &flags, sizeof flags);
  std::memcpy(&units.kind[first], &kinds, sizeof kinds);
  std::memcpy(&units.variant[first], &variants, sizeof variants);
  std::memcpy(&units.word1[first], &words1, sizeof words1);
  std::memcpy(&units.word2[first], &words2, sizeof words2);
  std::memcpy(&units.word3[first], &words3, sizeof words3);
  std::memcpy(&units.nameLength[first], &nameLengths, sizeof nameLengths);
  stream.next = static_cast<std::size_t>(next - stream.buffer);
  return true;
}

bool ReadUnits(InputStream& stream, UnitList& units) {
  if (!ReadWord(stream, units.count)) return false;
  if (units.count > UnitCapacity) return false;
  const int count = units.count;  // in a local: no store into the list can change it
  int i = 0;
  while (i + GroupSize <= count && BufferedCount(stream) >= LongestGroupSize &&
         TakeBufferedGroup(stream, units, i)) {
    i += GroupSize;
  }
  for (; i < count; ++i) {
    if (BufferedCount(stream) >= static_cast<std::size_t>(LongestUnitRecordSize)) {
      TakeBufferedUnitFields(stream, units, i);
      const uint8_t nameLength = units.nameLength[i];
      if (nameLength == 0) continue;
      if (nameLength >= UnitNameCapacity) return false;
      // The rest of the slot is no part of the name.
      TakeBufferedShort<UnitNameCapacity - 1>(stream, units.name[i], nameLength);
      continue;
    }
    if (!ReadByte(stream, units.flags[i]) || !ReadByte(stream, units.kind[i]) ||
        !ReadByte(stream, units.variant[i]) || !ReadWord(stream, units.word1[i]) ||
        !ReadWord(stream, units.word2[i]) || !ReadWord(stream, units.word3[i]) ||
        !ReadByte(stream, units.nameLength[i])) {
      return false;
    }
    const uint8_t nameLength = units.nameLength[i];
    if (nameLength == 0) continue;
    if (nameLength >= UnitNameCapacity) return false;
    if (!ReadBytes(stream, units.name[i], nameLength)) return false;
  }
  return true;
}

}  // namespace

// Each works on the stream in a local, where the compiler keeps its position
// in a register, then leaves it where it stopped.

bool ReadSourceHeader(SourceReader& reader) {
  if (reader.stream.file == nullptr) return false;
  InputStream stream = reader.stream;
  const bool read = ReadHeader(stream);
  reader.stream = stream;
  return read;
}

bool ReadSourceMap(SourceReader& reader, SourceMap& map) {
  InputStream stream = reader.stream;
  const bool read = ReadMap(stream, map);
  reader.stream = stream;
  return read;
}

bool ReadUnitList(SourceReader& reader, UnitList& units) {
  InputStream stream = reader.stream;
  const bool read = ReadUnits(stream, units);
  reader.stream = stream;
  return read;
}
