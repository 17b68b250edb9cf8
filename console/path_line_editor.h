// Reads the path line from raw input events, with its own echo and editing:
// characters are appended, Backspace erases the last grapheme cluster, Enter
// ends the line.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console_io.h"

// Polls in waits of this length, so an idle prompt costs no processor time.
constexpr int PathLineWaitMilliseconds = 50;

// The most bytes of path the line holds. A character that would go past it is
// neither taken nor echoed, nor is anything after it until an erase, so an
// endless line does not grow without bound.
constexpr std::size_t PathLineCapacity = 32768;

// Reads the line into path until Enter; false when the console has gone
// before it, and then path is not to be acted on. The echo begins behind the
// prompt, whose last row is promptRow. When the console's width changes, the
// line is drawn again on a new row: promptRow and the path, as the new width
// wraps them. Events still queued after Enter are left for the caller.
bool ReadPathLine(const InputSource& input, const TextOutput& output, const char* promptRow,
                  std::string& path);
