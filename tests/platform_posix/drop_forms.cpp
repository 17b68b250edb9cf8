#include "drop_forms.h"

#include <gtest/gtest.h>

void PrintTo(const DropForm& form, std::ostream* os) {
  *os << testing::PrintToString(form.text);
}

const std::vector<DropForm>& DropForms() {
  static const std::vector<DropForm> forms = {
      // Single quotes, as most Linux terminals drop a file.
      {"'/home/u/My Maps/stage 2.dat' ", "/home/u/My Maps/stage 2.dat", true},
      {"'/home/u/My Maps/stage 2.dat'", "/home/u/My Maps/stage 2.dat", true},
      {"'/home/u/Tom'\\''s map.dat' ", "/home/u/Tom's map.dat", true},
      {"'/home/u/100% done.dat' ", "/home/u/100% done.dat", true},
      {"'/home/u/a \"b\".dat'", "/home/u/a \"b\".dat", true},
      {"'/home/u/back\\slash.dat'", "/home/u/back\\slash.dat", true},
      {"'stage 1.dat' ", "stage 1.dat", true},
      {"'/home/u/a b'  ", "/home/u/a b", false},
      {"'/home/u/a b'\r", "/home/u/a b", false},
      {"'/home/u/a'b", "/home/u/ab", false},
      // Backslash escapes, as terminals on macOS drop a file.
      {"/home/u/My\\ Maps/stage\\ 2.dat", "/home/u/My Maps/stage 2.dat", true},
      {"/home/u/My\\ Maps/a.dat ", "/home/u/My Maps/a.dat", true},
      {"/home/u/a\\(1\\)\\&\\'b\\'.dat ", "/home/u/a(1)&'b'.dat", true},
      {"/home/u/100\\%.dat ", "/home/u/100%.dat", true},
      // Double quotes: shell rules, nothing expanded; no terminal types them.
      {"\"/home/u/My Maps/stage 2.dat\" ", "/home/u/My Maps/stage 2.dat", false},
      {"\"/home/u/a\\\"b\\\\c\\d$x.dat\"", "/home/u/a\"b\\c\\d$x.dat", false},
      {"'/home/u/a b'\"/c d\"/e\\ f", "/home/u/a b/c d/e f", false},
      // file:// URIs.
      {"file:///home/u/My%20Maps/stage%202.dat", "/home/u/My Maps/stage 2.dat", true},
      {"file:///home/u/a.dat ", "/home/u/a.dat", true},
      {"file://localhost/home/u/stage.dat\r\n", "/home/u/stage.dat", false},
      {"file:///home/u/100%25%2Fx%2fy.dat", "/home/u/100%/x/y.dat", true},
      {"file:///home/u/it's.dat", "/home/u/it's.dat", true},
      // Bare; without markers only absolute and with the one space alacritty adds.
      {"/home/u/My Maps/stage 2.dat ", "/home/u/My Maps/stage 2.dat", true},
      {"/home/u/stage.dat ", "/home/u/stage.dat", true},
      {"/home/u/caf\xc3\xa9.dat ", "/home/u/caf\xc3\xa9.dat", true},
      {"/home/u/stage.dat", "/home/u/stage.dat", false},
      {"/home/u/stage.dat  ", "/home/u/stage.dat", false},
      {"/home/u/My Maps/stage 2.dat  \t\n", "/home/u/My Maps/stage 2.dat", false},
      {"maps/stage.dat ", "maps/stage.dat", false},
      {"maps/100%.dat", "maps/100%.dat", false},
      // Double quotes in the name are the name's own, in every form; a
      // space at its end is its own when escaped, or inside quotes.
      {"'/home/u/my \"best\" map.dat' ", "/home/u/my \"best\" map.dat", true},
      {"/home/u/my\\ \\\"best\\\"\\ map.dat ", "/home/u/my \"best\" map.dat", true},
      {"file:///home/u/my%20%22best%22%20map.dat", "/home/u/my \"best\" map.dat", true},
      {"/home/u/my \"best\" map.dat ", "/home/u/my \"best\" map.dat", true},
      {"\"/home/u/my \\\"best\\\" map.dat\" ", "/home/u/my \"best\" map.dat", false},
      {"/home/u/a\\ ", "/home/u/a ", true},
      {"/home/u/a\\  ", "/home/u/a ", true},
      {"/home/u/My\\ Maps/a\\ \\ ", "/home/u/My Maps/a  ", true},
      {"/home/u/a\\\\ ", "/home/u/a\\", true},
      {"'/home/u/a ' ", "/home/u/a ", true},
      {"file:///home/u/a%20", "/home/u/a ", true},
      // Names beyond ASCII: UTF-8 as terminals send it, a URI's %-escaped
      // bytes whatever they are; but a C1 control, which the editor drops, is
      // no path of a file.
      {"'/home/u/Mes cartes/\xC3\xA9tape 2.dat' ", "/home/u/Mes cartes/\xC3\xA9tape 2.dat", true},
      {"/home/u/\xE5\x9C\xB0\xE5\x9B\xB3/a.dat ", "/home/u/\xE5\x9C\xB0\xE5\x9B\xB3/a.dat", true},
      {"file:///home/u/Mes%20cartes/%C3%A9tape%202.dat", "/home/u/Mes cartes/\xC3\xA9tape 2.dat", true},
      {"file:///home/u/Kr%E9te.dat", "/home/u/Kr\xE9te.dat", true},
      {"file:///home/u/a%C2%9Bb.dat", nullptr, false},
      {"'/home/u/a\xC2\x85" "b.dat' ", nullptr, false},
      // Typed ahead: a path and Enter.
      {"stage1.dat\r", "stage1.dat", false},
      {"/home/u/stage.dat \r", "/home/u/stage.dat", false},
      // Not one path.
      {"'/home/u/a.dat' '/home/u/b.dat' ", nullptr, false},
      {"/home/u/a\\ b.dat /home/u/c.dat", nullptr, false},
      {"\"/home/u/a.dat\" x", nullptr, false},
      {"/home/u/a.dat\n/home/u/b.dat\n", nullptr, false},
      {"line one\r\nline two", nullptr, false},
      {"name\twith tab", nullptr, false},
      {"'/home/u/unbalanced.dat ", nullptr, false},
      {"\"/home/u/unbalanced.dat", nullptr, false},
      {"/home/u/Tom's map.dat ", nullptr, false},
      {"/home/u/ends\\", nullptr, false},
      {"'' ", nullptr, false},
      {"", nullptr, false},
      {" ", nullptr, false},
      {" \t\r\n", nullptr, false},
      {"file://otherhost/home/u/a.dat", nullptr, false},
      {"file://localhostx/a.dat", nullptr, false},
      {"file://", nullptr, false},
      {"file:///home/u/a%2", nullptr, false},
      {"file:///home/u/a%zz.dat", nullptr, false},
      {"file:///home/u/a%0Ab.dat", nullptr, false},
      {"file:///home/u/a%00b.dat", nullptr, false},
      {"file:///home/u/a.dat file:///home/u/b.dat", nullptr, false},
      {"file:///home/u/a.dat?x=1", nullptr, false},
      {"'/home/u/a\x1b[Ab.dat'", nullptr, false},
      {"/home/u/a\x7f.dat", nullptr, false},
      {"echo LEAKED-$((6*7))\recho LEAKED-$((6*7))\r", nullptr, false},
  };
  return forms;
}
