// What a terminal shows after a byte stream: UTF-8 characters in the cells
// that Unicode's widths give them, as tmux places them (a wide character that
// does not fit goes to the next row, marks join the cell before), and enough
// of the control and escape sequences that Wine's console writes (cursor
// moves, erasing, the title) to compare screens rather than the bytes that
// drew them.
#pragma once

#include <string>

struct Screen {
  std::string text;   // the rows, trailing blanks and empty rows cut, joined by "\n"
  std::string title;  // the last title set by ESC ] 0 ; or ESC ] 2 ;
};

Screen RenderScreen(const std::string& bytes);
