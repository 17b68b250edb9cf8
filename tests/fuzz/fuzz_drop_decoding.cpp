// Arbitrary text through the drop decoding, and any name through the forms
// in which terminals drop a file. A decoded path is never empty, never longer
// than its text, and holds no control; a text in the shape of an unmarked
// drop holds no control byte. Every name without a control comes back whole,
// double quotes and spaces at its end included, from its single-quoted, its
// double-quoted and its backslash-escaped form, with or without the space a
// terminal adds, and, when absolute, from its file:// and file://localhost
// URIs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/path_text.h"
#include "platform/posix/terminal/key_decoder.h"
#include "platform/posix/terminal/pasted_path.h"

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

char Path[PasteCapacity];

bool HoldsControl(const char* text, std::size_t length) {
  for (std::size_t at = 0; at < length;) {
    uint32_t codePoint = 0;
    at += NextPathCharacter(text + at, length - at, codePoint);
    if (codePoint != StrayByte && IsControlCharacter(codePoint)) return true;
  }
  return false;
}

// Decodes text, checking what holds of any text; true with the path in Path.
bool Decode(const std::string& text, std::size_t& pathLength) {
  pathLength = 99;
  const bool taken = DecodePastedPath(text.data(), text.size(), Path, sizeof Path, pathLength);
  if (!taken) {
    Require(pathLength == 0);
    return false;
  }
  Require(pathLength > 0 && pathLength <= text.size());
  Require(!HoldsControl(Path, pathLength));
  return true;
}

void RequireDecodesTo(const std::string& text, const std::string& name, bool unmarked) {
  if (text.size() > PasteCapacity) return;
  std::size_t pathLength = 0;
  Require(Decode(text, pathLength));
  Require(std::string(Path, pathLength) == name);
  if (unmarked) Require(HasUnmarkedDropShape(text.data(), text.size()));
}

std::string SingleQuoted(const std::string& name) {
  std::string word = "'";
  for (const char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

bool IsPlain(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || std::strchr("/._-", c) != nullptr;
}

// As the shell reads a double-quoted word: a backslash before $ ` " and \
// alone, and every other byte as it is.
std::string DoubleQuoted(const std::string& name) {
  std::string word = "\"";
  for (const char c : name) {
    if (std::strchr("$`\"\\", c) != nullptr) word += '\\';
    word += c;
  }
  return word + "\"";
}

std::string Escaped(const std::string& name) {
  std::string word;
  for (const char c : name) {
    if (!IsPlain(c)) word += '\\';
    word += c;
  }
  return word;
}

std::string FileUri(const std::string& name, const std::string& host) {
  std::string uri = "file://" + host;
  for (const char c : name) {
    if (IsPlain(c) && static_cast<unsigned char>(c) < 0x80) {
      uri += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
      uri += escape;
    }
  }
  return uri;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t pathLength = 0;
  Decode(text, pathLength);
  if (HasUnmarkedDropShape(text.data(), text.size())) {
    for (const char c : text) Require(!IsControlByte(static_cast<unsigned char>(c)));
  }

  const std::string& name = text;
  if (name.empty() || HoldsControl(name.data(), name.size())) return 0;
  bool controlByte = false;
  for (const char c : name) controlByte = controlByte || IsControlByte(static_cast<unsigned char>(c));
  if (controlByte) return 0;
  RequireDecodesTo(SingleQuoted(name), name, true);
  RequireDecodesTo(SingleQuoted(name) + " ", name, true);
  // Only with paste markers: without them, it is a typist's quotes.
  RequireDecodesTo(DoubleQuoted(name), name, false);
  RequireDecodesTo(DoubleQuoted(name) + " ", name, false);
  Require(!HasUnmarkedDropShape(DoubleQuoted(name).data(), DoubleQuoted(name).size()));
  bool escapes = false;
  for (const char c : name) escapes = escapes || !IsPlain(c);
  // Without an escape the word is bare, and only absolute ones with their
  // space are taken without markers.
  RequireDecodesTo(Escaped(name), name, escapes);
  RequireDecodesTo(Escaped(name) + " ", name, escapes || name[0] == '/');
  if (name[0] == '/') {
    RequireDecodesTo(FileUri(name, ""), name, true);
    RequireDecodesTo(FileUri(name, "localhost"), name, true);
  }
  return 0;
}
