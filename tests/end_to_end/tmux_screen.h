// What tmux, a real terminal emulator that knows cells, shows for a stream of
// bytes: the stream is played into a tmux pane of the pseudo-terminal suites'
// size, and the pane's rows are read back.
#pragma once

#include <string>

// The rows, trailing blanks and empty rows cut, joined by "\n"; false, with
// tmux's complaint in rows, when tmux could not show them.
bool ShownByTmux(const std::string& bytes, std::string& rows);
