// Text inside the program is UTF-8; Windows speaks UTF-16. A Windows name
// may hold a surrogate without its partner, which UTF-8 cannot say: such a
// unit travels as the three bytes its code point would take (WTF-8), so that
// every name turns back into exactly the UTF-16 it came from.
#pragma once

#include <cstddef>
#include <cstdint>

// text as UTF-16 with a terminator in wide, capacity units in all; length
// is the units before the terminator. False when text is not well formed or
// does not fit.
bool WidenText(const char* text, wchar_t* wide, std::size_t capacity, std::size_t& length);
// length units of wide as WTF-8 with a terminator in text, capacity bytes in
// all. False when they do not fit.
bool NarrowText(const wchar_t* wide, std::size_t length, char* text, std::size_t capacity);

// The longest path Windows takes, in UTF-16 units with the terminator.
constexpr std::size_t LongestWidePath = 32768;

// A path's UTF-16 form, held in a buffer of its own so that no call that
// takes a path allocates.
struct WidePath {
  wchar_t text[LongestWidePath];
};

// False when path is not well formed or too long for Windows.
bool WidenPath(const char* path, WidePath& wide);
