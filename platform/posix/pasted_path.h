// What a terminal pastes when a file is dropped on it, turned back into the
// file's plain path.
#pragma once

#include <cstddef>

// True when the pasted text, less its trailing white space, is exactly one path
// in a form that terminals give a dropped file: single- or double-quoted,
// backslash-escaped, a file:// URI with %-escapes, or bare. The plain path is
// then in path[0..pathLength), unterminated; it is never longer than the paste.
bool DecodePastedPath(const char* paste, std::size_t length, char* path, std::size_t capacity,
                      std::size_t& pathLength);
