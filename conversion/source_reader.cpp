#include "conversion/source_reader.h"

#include <cstring>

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
// In the file each text is its length byte and at most its slot less one, so
// the longest header takes as many bytes as this record holds.
static_assert(sizeof(SourceHeader) == LongestHeaderSize,
              "the header record and the longest header are one layout");

// Records why the operation fails; false, for it to return.
bool Fail(SourceReader& reader, SourceFault fault, int item = 0, std::size_t at = 0,
          int length = 0) {
  reader.fault = fault;
  reader.item = item;
  reader.at = at;
  reader.length = length;
  return false;
}

// Every field request: false, taking nothing, when fewer than count bytes are
// left, as a short read of a file would be.
bool ReadBytes(SourceReader& reader, void* bytes, std::size_t count) {
  if (reader.size - reader.next < count) return false;
  std::memcpy(bytes, reader.bytes + reader.next, count);
  reader.next += count;
  return true;
}

bool ReadByte(SourceReader& reader, uint8_t& value) {
  return ReadBytes(reader, &value, 1);
}

// Little-endian whatever the host's order.
int16_t WordOf(const uint8_t (&bytes)[2]) {
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

bool ReadWord(SourceReader& reader, int16_t& value) {
  uint8_t bytes[2];
  if (!ReadBytes(reader, bytes, 2)) return false;
  value = WordOf(bytes);
  return true;
}

// A length byte of 0 or 0x80 to 0xFF is an empty text with no bytes following.
bool ReadHeaderText(SourceReader& reader, uint8_t* slot, int text) {
  const std::size_t at = reader.next;
  uint8_t lengthByte;
  if (!ReadByte(reader, lengthByte)) return Fail(reader, SourceFault::EndsInTextLength, text);
  const int length = static_cast<int8_t>(lengthByte);
  if (length <= 0) return true;
  if (length >= HeaderTextSlotSize(text)) {
    return Fail(reader, SourceFault::TextTooLong, text, at, length);
  }
  if (!ReadBytes(reader, slot, static_cast<std::size_t>(length))) {
    return Fail(reader, SourceFault::EndsInText, text);
  }
  return true;
}

// A unit's fixed fields as they lie in the file, taken in one request.
struct UnitFields {
  uint8_t flags;
  uint8_t kind;
  uint8_t variant;
  uint8_t word1[2];
  uint8_t word2[2];
  uint8_t word3[2];
  uint8_t nameLength;
};
static_assert(sizeof(UnitFields) == UnitFieldsSize, "a unit's fields lie packed");

// The unit's fields into element i of their arrays, then its name.
bool ReadUnit(SourceReader& reader, UnitList& units, int i) {
  const std::size_t at = reader.next;
  UnitFields fields;
  if (!ReadBytes(reader, &fields, sizeof fields)) return Fail(reader, SourceFault::EndsInUnit, i);
  units.flags[i] = fields.flags;
  units.kind[i] = fields.kind;
  units.variant[i] = fields.variant;
  units.word1[i] = WordOf(fields.word1);
  units.word2[i] = WordOf(fields.word2);
  units.word3[i] = WordOf(fields.word3);
  units.nameLength[i] = fields.nameLength;
  if (fields.nameLength == 0) return true;
  if (fields.nameLength >= UnitNameCapacity) {
    return Fail(reader, SourceFault::NameTooLong, i, at, fields.nameLength);
  }
  if (!ReadBytes(reader, units.name[i], fields.nameLength)) {
    return Fail(reader, SourceFault::EndsInUnit, i);
  }
  return true;
}

}  // namespace

bool ReadSourceHeader(SourceReader& reader) {
  SourceHeader header;
  uint8_t* const texts[HeaderTextCount] = {header.text1, header.text2, header.text3,
                                           header.text4, header.text5, header.text6};
  for (int i = 0; i < HeaderTextCount; ++i) {
    if (!ReadHeaderText(reader, texts[i], i + 1)) return false;
  }
  if (!ReadBytes(reader, header.headerWord1, 2) || !ReadBytes(reader, header.headerWord2, 2) ||
      !ReadByte(reader, header.headerByte) || !ReadBytes(reader, header.headerTriplet, 3)) {
    return Fail(reader, SourceFault::EndsInHeaderWords);
  }
  return true;
}

bool ReadSourceMap(SourceReader& reader, SourceMap& map) {
  if (!ReadWord(reader, map.width) || !ReadWord(reader, map.height)) {
    return Fail(reader, SourceFault::EndsInMapSize);
  }
  const int32_t tileCount = static_cast<int32_t>(map.width) * static_cast<int32_t>(map.height);
  if (tileCount < 0) return Fail(reader, SourceFault::NegativeTileCount);
  if (tileCount > TileCapacity) return Fail(reader, SourceFault::TooManyTiles);
  if (tileCount == 0) return true;
  if (!ReadBytes(reader, map.tiles, static_cast<std::size_t>(tileCount))) {
    const int tilesThere = static_cast<int>(reader.size - reader.next);
    return Fail(reader, SourceFault::EndsInTiles, 0, 0, tilesThere);
  }
  return true;
}

bool ReadUnitList(SourceReader& reader, UnitList& units) {
  if (!ReadWord(reader, units.count)) return Fail(reader, SourceFault::EndsAtUnitCount);
  if (units.count > UnitCapacity) return Fail(reader, SourceFault::TooManyUnits);
  // A cursor of its own, written back once: each store into units might
  // change the reader for all the compiler knows, so it would reload it.
  SourceReader cursor = reader;
  bool read = true;
  for (int i = 0; read && i < units.count; ++i) read = ReadUnit(cursor, units, i);
  reader = cursor;
  return read;
}
