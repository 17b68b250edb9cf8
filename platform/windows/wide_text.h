// Text inside the program is UTF-8; Windows speaks UTF-16. A Windows name
// may hold a surrogate without its partner, which UTF-8 cannot say: such a
// unit travels as the three bytes its code point would take (WTF-8), so that
// every name turns back into exactly the UTF-16 it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_system.h"

// text as UTF-16 with a terminator in wide, capacity units in all; length
// is the units before the terminator. False when text is not well formed or
// does not fit.
bool WidenText(const char* text, wchar_t* wide, std::size_t capacity, std::size_t& length);
// length units of wide as WTF-8 with a terminator in text, capacity bytes in
// all. False when they do not fit.
bool NarrowText(const wchar_t* wide, std::size_t length, char* text, std::size_t capacity);

// The first length bytes of text as UTF-16 with a terminator, in a buffer
// sized for them; units is the count before the terminator. False when they
// are not well formed.
bool Widened(const char* text, std::size_t length, std::vector<wchar_t>& wide,
             std::size_t& units);

// The UTF-16 units that one code point takes: a pair past the first plane,
// else one, as a stray byte (StrayByte) is one character of its own.
std::size_t WideUnitsOf(uint32_t codePoint);

// A path's UTF-16 form, held in a buffer of its own so that no call that
// takes a path allocates: as long as the longest path the program holds.
struct WidePath {
  wchar_t text[PathUnitCapacity];
};

// False when path is not well formed or too long.
bool WidenPath(const char* path, WidePath& wide);

// The UTF-16 forms of the paths (or texts) that one call of the Windows
// layer takes, at most two; everything runs on one thread, and no call
// holds them past its return.
extern WidePath FirstWidePath;
extern WidePath SecondWidePath;
