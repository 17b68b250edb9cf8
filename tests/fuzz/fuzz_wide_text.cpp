// Arbitrary UTF-16, lone surrogates included, to WTF-8 and back: the units
// come back exactly, and the WTF-8 holds no zero byte and takes at most
// three bytes a unit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/path_text.h"
#include "platform/windows/wide_text.h"

// The names of the Windows build: a lone surrogate is a character of its own.
const bool NamesHoldLoneSurrogates = true;

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr std::size_t MostUnits = 4096;

wchar_t Units[MostUnits];
char Narrow[3 * MostUnits + 1];
wchar_t Wide[MostUnits + 1];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Units of two bytes each; a name holds no zero unit, so none is made.
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < size && count < MostUnits; i += 2) {
    const uint16_t unit = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
    Units[count++] = static_cast<wchar_t>(unit != 0 ? unit : 0xDC00);
  }
  Require(NarrowText(Units, count, Narrow, sizeof Narrow));
  const std::size_t narrowLength = std::strlen(Narrow);
  Require(narrowLength <= 3 * count);
  std::size_t wideLength = 0;
  Require(WidenText(Narrow, Wide, sizeof Wide / sizeof Wide[0], wideLength));
  Require(wideLength == count);
  for (std::size_t i = 0; i < count; ++i) {
    Require(static_cast<uint16_t>(Wide[i]) == static_cast<uint16_t>(Units[i]));
  }
  return 0;
}
