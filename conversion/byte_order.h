// The host's byte order, for code that stores whole words over the files'
// little-endian bytes, or over arrays of smaller values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr bool HostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Little-endian whatever the host's order; the compiler makes it one store.
template <typename Unsigned>
inline void StoreLittleEndian(uint8_t* bytes, Unsigned value) {
  for (std::size_t k = 0; k < sizeof value; ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * k));
}

// Value as lane k of a word that is stored whole over an array of such lanes.
template <typename Word, typename Lane>
inline Word InLane(Lane value, int k) {
  constexpr int laneCount = sizeof(Word) / sizeof(Lane);
  const int place = HostIsLittleEndian ? k : laneCount - 1 - k;
  using Bits = typename std::make_unsigned<Lane>::type;
  return static_cast<Word>(static_cast<Word>(static_cast<Bits>(value)) << (8 * sizeof(Lane) * place));
}
