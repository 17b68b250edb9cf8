// What tmux, a real terminal emulator that knows cells, shows for a stream of
// bytes: the stream is played into a tmux pane of the pseudo-terminal suites'
// size, and the pane's rows are read back.
#pragma once

#include <string>
#include <vector>

// The rows, trailing blanks and empty rows cut, joined by "\n"; false, with
// tmux's complaint in rows, when tmux could not show them.
bool ShownByTmux(const std::string& bytes, std::string& rows);

// A program run in a tmux pane of its own, of TerminalRows rows, as a user's
// terminal would run it; the window can be resized as a user drags it.
struct TmuxPane {
  std::string socket;
};
bool StartInTmuxPane(const std::string& command, const std::string& workingDirectory, int columns,
                     TmuxPane& pane);
// tmux send-keys with these words: keys by name, or -l and literal text.
bool SendToTmuxPane(const TmuxPane& pane, const std::vector<std::string>& keys);
bool ResizeTmuxPane(const TmuxPane& pane, int columns);
// The rows as ShownByTmux gives them.
bool CaptureTmuxPane(const TmuxPane& pane, std::string& rows);
void EndTmuxPane(const TmuxPane& pane);
