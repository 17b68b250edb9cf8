// Reads the path line from raw input events, with its own echo and editing:
// characters are appended, Backspace erases the last grapheme cluster, Enter
// ends the line.
#pragma once

#include <string>

#include "platform/console_io.h"

// Polls in waits of this length, so an idle prompt costs no processor time.
constexpr int PathLineWaitMilliseconds = 50;

// The echo begins behind the prompt, whose last row takes promptCells cells.
// Events still queued after Enter are left for the caller.
std::string ReadPathLine(const InputSource& input, const TextOutput& output, int promptCells);
