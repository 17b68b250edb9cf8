#include "platform/given_paths.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/path_text.h"
#include "platform/windows/wide_text.h"

namespace {

// A name's characters in upper case, as an ordinal comparison that ignores
// case sees them, a pair of surrogates being one character.
std::u32string UpperCharacters(const wchar_t* name) {
  std::wstring upper(name);
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  std::u32string characters;
  for (std::size_t at = 0; at < upper.size(); ++at) {
    uint32_t unit = static_cast<uint16_t>(upper[at]);
    if (IsLeadSurrogate(unit) && at + 1 < upper.size() &&
        IsTrailSurrogate(static_cast<uint16_t>(upper[at + 1]))) {
      unit = JoinSurrogates(unit, static_cast<uint16_t>(upper[++at]));
    }
    characters.push_back(static_cast<char32_t>(unit));
  }
  return characters;
}

// '*' takes any run of characters, the shortest first; '?' one character.
bool Matches(const std::u32string& pattern, const std::u32string& name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::u32string::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      resume = n;
    } else if (star != std::u32string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

bool OrdinalLess(const std::wstring& one, const std::wstring& other) {
  const int ignoringCase = CompareStringOrdinal(one.c_str(), -1, other.c_str(), -1, TRUE);
  if (ignoringCase != CSTR_EQUAL) return ignoringCase == CSTR_LESS_THAN;
  // Names that differ only in case (a folder that tells case apart) keep one order.
  return CompareStringOrdinal(one.c_str(), -1, other.c_str(), -1, FALSE) == CSTR_LESS_THAN;
}

// Where the last part of a path begins: after its last separator, or after
// a drive's colon ("C:*.dat").
const char* LastPart(const char* path) {
  const char* part = path;
  if (std::strlen(path) >= 2 && path[1] == ':') part = path + 2;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '\\' || *at == '/') part = at + 1;
  }
  return part;
}

}  // namespace

// A path that Windows cannot make full, or one that is not well formed,
// names no folder.
FolderLookup LookUpFolder(const char* folder, std::string& fullPath) {
  // A folder that no path the program holds can name is too long for any
  // file in it, whatever stands there.
  if (PathLength(folder) >= PathUnitCapacity) return FolderLookup::TooLong;
  if (!WidenPath(folder, FirstWidePath)) return FolderLookup::Missing;
  const DWORD length =
      GetFullPathNameW(FirstWidePath.text, PathUnitCapacity, SecondWidePath.text, nullptr);
  if (length == 0) return FolderLookup::Missing;
  if (length >= PathUnitCapacity) return FolderLookup::TooLong;
  const DWORD attributes = GetFileAttributesW(SecondWidePath.text);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return FolderLookup::Missing;
  }
  std::vector<char> narrow(static_cast<std::size_t>(length) * 3 + 1);
  if (!NarrowText(SecondWidePath.text, length, narrow.data(), narrow.size())) {
    return FolderLookup::Missing;
  }
  fullPath = narrow.data();
  return FolderLookup::Found;
}

// cmd and PowerShell hand a program "*.dat" as it was typed.
const bool NamePatternsExpanded = true;

// Every entry is listed and matched here, by its long name alone: the
// system's own matching would also match a name by its short form, so
// that "*.dat" took "stage.data" (STAGE~1.DAT).
PatternMatch MatchNamePattern(const char* path, std::vector<std::string>& files) {
  const char* part = LastPart(path);
  if (std::strpbrk(part, "*?") == nullptr) return PatternMatch::NotAPattern;
  const std::string folder(path, part);
  if (!WidenPath(part, FirstWidePath)) return PatternMatch::NoMatch;
  const std::u32string pattern = UpperCharacters(FirstWidePath.text);
  if (!WidenPath((folder + "*").c_str(), FirstWidePath)) return PatternMatch::NoMatch;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(FirstWidePath.text, FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return PatternMatch::NoMatch;
  std::vector<std::wstring> names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        Matches(pattern, UpperCharacters(found.cFileName))) {
      names.push_back(found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), OrdinalLess);
  for (const std::wstring& name : names) {
    std::vector<char> narrow(name.size() * 3 + 1);
    if (NarrowText(name.c_str(), name.size(), narrow.data(), narrow.size())) {
      files.push_back(folder + narrow.data());
    }
  }
  return files.empty() ? PatternMatch::NoMatch : PatternMatch::Matched;
}
