// What a terminal pastes or types when a file is dropped on it, turned back
// into the file's plain path.
#pragma once

#include <cstddef>

// A control byte (below 0x20, and DEL): never part of a path, never typed
// from a paste.
inline bool IsControlByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// True when the pasted text, less its trailing white space (but for a space
// escaped by a backslash, the name's own), is exactly one path in a form that
// terminals give a dropped file: single- or double-quoted, backslash-escaped,
// a file:// URI with %-escapes, or bare (an absolute one may hold double
// quotes where it is no quoted word). The plain path, the name's own double
// quotes kept, is then in path[0..pathLength), unterminated; it is never
// longer than the paste.
bool DecodePastedPath(const char* paste, std::size_t length, char* path, std::size_t capacity,
                      std::size_t& pathLength);

// True when bytes that arrived together without paste markers have a shape in
// which terminals type a dropped file: a single-quoted word ('\'' inside) or
// a backslash-escaped word or a file:// URI, each with at most one trailing
// space; or an absolute bare path followed by exactly one space. Only then
// may they be taken for a drop, decoded as a paste of them is; anything else
// was typed.
bool HasUnmarkedDropShape(const char* text, std::size_t length);
