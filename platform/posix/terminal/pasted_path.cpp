#include "platform/posix/terminal/pasted_path.h"

#include <cstdint>
#include <cstring>

#include "platform/path_text.h"

namespace {

bool IsTrailingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the byte at `at` stands behind an odd run of backslashes: an
// escaped one, part of the name (a name that ends in a space, `a\ `).
bool IsEscapedAt(const char* text, std::size_t at) {
  std::size_t backslashes = 0;
  while (backslashes < at && text[at - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

// The length less the white space a terminal or a paste adds after a path.
std::size_t WithoutTrailingSpace(const char* text, std::size_t length) {
  while (length > 0 && IsTrailingSpace(text[length - 1]) && !IsEscapedAt(text, length - 1)) {
    --length;
  }
  return length;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWith(const char* text, std::size_t length, const char* prefix) {
  const std::size_t prefixLength = std::strlen(prefix);
  return length >= prefixLength && std::memcmp(text, prefix, prefixLength) == 0;
}

// Appends one byte of the plain path; false when it does not fit or is a control.
bool Put(char c, char* path, std::size_t capacity, std::size_t& pathLength) {
  if (pathLength == capacity || IsControlByte(static_cast<unsigned char>(c))) return false;
  path[pathLength++] = c;
  return true;
}

// file:///dir/name or file://localhost/dir/name. A raw space, '?' or '#' means
// several URIs or more than a path: not taken.
bool DecodeFileUri(const char* text, std::size_t length, char* path, std::size_t capacity,
                   std::size_t& pathLength) {
  std::size_t i = std::strlen("file://");
  if (StartsWith(text + i, length - i, "localhost")) i += std::strlen("localhost");
  if (i == length || text[i] != '/') return false;
  for (; i < length; ++i) {
    char c = text[i];
    if (c == ' ' || c == '?' || c == '#') return false;
    if (c == '%') {
      if (length - i < 3) return false;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (!Put(c, path, capacity, pathLength)) return false;
  }
  return true;
}

// One word by the shell's quoting rules: '...' literal, "..." with \ before
// $ ` " \ only, \ outside quotes takes the next byte. Nothing is expanded.
bool DecodeShellWord(const char* text, std::size_t length, char* path, std::size_t capacity,
                     std::size_t& pathLength) {
  std::size_t i = 0;
  while (i < length) {
    const char c = text[i++];
    if (c == ' ' || c == '\t') return false;  // a second word follows: trailing space is gone
    if (c == '\\') {
      if (i == length) return false;
      if (!Put(text[i++], path, capacity, pathLength)) return false;
    } else if (c == '\'') {
      while (i < length && text[i] != '\'') {
        if (!Put(text[i++], path, capacity, pathLength)) return false;
      }
      if (i++ == length) return false;
    } else if (c == '"') {
      while (i < length && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < length && std::strchr("$`\"\\", text[i + 1]) != nullptr) ++i;
        if (!Put(text[i++], path, capacity, pathLength)) return false;
      }
      if (i++ == length) return false;
    } else if (!Put(c, path, capacity, pathLength)) {
      return false;
    }
  }
  return pathLength > 0;
}

// A C1 control, which no byte test sees: its two bytes are no controls.
bool HoldsControlCharacter(const char* text, std::size_t length) {
  for (std::size_t at = 0; at < length;) {
    uint32_t codePoint = 0;
    at += NextPathCharacter(text + at, length - at, codePoint);
    if (codePoint != StrayByte && IsControlCharacter(codePoint)) return true;
  }
  return false;
}

bool Holds(const char* text, std::size_t length, char c) {
  return std::memchr(text, c, length) != nullptr;
}

bool HasQuoting(const char* text, std::size_t length) {
  return Holds(text, length, '\'') || Holds(text, length, '"') || Holds(text, length, '\\');
}

bool CopyBare(const char* text, std::size_t length, char* path, std::size_t capacity,
              std::size_t& pathLength) {
  if (length > capacity) return false;
  std::memcpy(path, text, length);
  pathLength = length;
  return true;
}

// '...' segments joined by \' : how a terminal quotes any name, quotes in it too.
bool IsSingleQuotedWord(const char* text, std::size_t length) {
  std::size_t i = 0;
  for (;;) {
    if (i == length || text[i] != '\'') return false;
    const void* close = std::memchr(text + i + 1, '\'', length - i - 1);
    if (close == nullptr) return false;
    i = static_cast<std::size_t>(static_cast<const char*>(close) - text) + 1;
    if (i == length) return true;
    if (length - i < 2 || text[i] != '\\' || text[i + 1] != '\'') return false;
    i += 2;
  }
}

// At least one escape, and nothing that would end or quote the word unescaped.
bool IsEscapedWord(const char* text, std::size_t length) {
  bool escaped = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (++i == length) return false;
      escaped = true;
    } else if (c == ' ' || c == '\'' || c == '"') {
      return false;
    }
  }
  return escaped;
}

}  // namespace

bool HasUnmarkedDropShape(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (IsControlByte(static_cast<unsigned char>(text[i]))) return false;
  }
  std::size_t word = length;
  if (word > 0 && text[word - 1] == ' ' && !IsEscapedAt(text, word - 1)) --word;
  if (word == 0 || (text[word - 1] == ' ' && !IsEscapedAt(text, word - 1))) return false;
  if (IsSingleQuotedWord(text, word) || IsEscapedWord(text, word) ||
      StartsWith(text, word, "file://")) {
    return true;
  }
  // A bare path is told from typing only by being absolute and by the one
  // space that a terminal adds after it.
  return text[0] == '/' && word < length;
}

bool DecodePastedPath(const char* paste, std::size_t length, char* path, std::size_t capacity,
                      std::size_t& pathLength) {
  length = WithoutTrailingSpace(paste, length);
  pathLength = 0;
  if (length == 0) return false;
  // Tabs, newlines and escapes inside a paste mean text, not one dropped file.
  for (std::size_t i = 0; i < length; ++i) {
    if (IsControlByte(static_cast<unsigned char>(paste[i]))) return false;
  }
  bool decoded = false;
  if (StartsWith(paste, length, "file://")) {
    decoded = DecodeFileUri(paste, length, path, capacity, pathLength);
  } else if (HasQuoting(paste, length)) {
    decoded = DecodeShellWord(paste, length, path, capacity, pathLength);
    // No one quoted word: a terminal that does not quote gave an absolute
    // name with double quotes in it, as it stands.
    if (!decoded && paste[0] == '/' && !Holds(paste, length, '\'') &&
        !Holds(paste, length, '\\')) {
      pathLength = 0;
      decoded = CopyBare(paste, length, path, capacity, pathLength);
    }
  } else {
    // A bare path may hold spaces: terminals that do not quote paste it as it is.
    decoded = CopyBare(paste, length, path, capacity, pathLength);
  }
  // The editor would drop a control from the path, which then names another file.
  if (decoded && HoldsControlCharacter(path, pathLength)) decoded = false;
  if (!decoded) pathLength = 0;
  return decoded;
}
