// Reads the path line from raw input events, with its own echo and editing:
// printable characters are appended, Backspace erases the last, Enter ends.
#pragma once

#include <cstdio>
#include <string>

#include "platform/console_io.h"

// Polls in waits of this length, so an idle prompt costs no processor time.
constexpr int PathLineWaitMilliseconds = 50;

// Events still queued after Enter are left for the caller.
std::string ReadPathLine(const InputSource& input, std::FILE* output);
