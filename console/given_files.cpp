#include "console/given_files.h"

#include <algorithm>
#include <cstring>

#include "conversion/failure_texts.h"
#include "platform/given_paths.h"
#include "platform/script_streams.h"

namespace {

// Enough that a list of many paths takes few reads.
constexpr std::size_t ListReadSize = 64 * 1024;

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t ByteOrderMarkSize = sizeof ByteOrderMark - 1;

// Reads more of the list behind what it holds; false at its end or once a
// read has failed.
bool ReadMore(PathList& list) {
  if (list.ended) return false;
  if (list.taken > 0) {
    std::memmove(list.bytes.data(), list.bytes.data() + list.taken, list.held - list.taken);
    list.held -= list.taken;
    list.taken = 0;
  }
  std::size_t read = 0;
  if (!ReadListFile(list.handle, list.bytes.data() + list.held, list.bytes.size() - list.held,
                    read)) {
    list.failed = true;
    read = 0;
  }
  if (read == 0) {
    list.ended = true;
    return false;
  }
  list.held += read;
  return true;
}

// The next line of the list into line, without its end; false at the list's end.
bool TakeLine(PathList& list, std::string& line) {
  line.clear();
  for (;;) {
    if (!list.started) {
      // Enough of the list to tell a byte-order mark at its start.
      while (list.held < ByteOrderMarkSize && ReadMore(list)) {
      }
      list.started = true;
      if (list.held >= ByteOrderMarkSize &&
          std::memcmp(list.bytes.data(), ByteOrderMark, ByteOrderMarkSize) == 0) {
        list.taken = ByteOrderMarkSize;
      }
    }
    const char* start = list.bytes.data() + list.taken;
    const std::size_t left = list.held - list.taken;
    const char* end = static_cast<const char*>(std::memchr(start, '\n', left));
    const std::size_t size = end != nullptr ? static_cast<std::size_t>(end - start) : left;
    if (line.size() < LongestKeptLine) {
      line.append(start, std::min(size, LongestKeptLine - line.size()));
    }
    list.taken += size;
    if (end != nullptr) {
      ++list.taken;
      break;
    }
    if (!ReadMore(list)) {
      // The last line needs no end; a list that has ended gives no more.
      if (line.empty() && list.taken == list.held) return false;
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

bool OpenPathList(const char* name, PathList& list) {
  list.name = name;
  list.taken = 0;
  list.held = 0;
  list.started = false;
  list.ended = false;
  list.failed = false;
  const bool standardInput = std::strcmp(name, "-") == 0;
  if (!(standardInput ? OpenStandardInputList(list.handle) : OpenListFile(name, list.handle))) {
    return false;
  }
  list.bytes.resize(ListReadSize);
  return true;
}

void ClosePathList(PathList& list) {
  CloseListFile(list.handle);
}

void StartGivenFiles(GivenFiles& files, const std::vector<const char*>& words,
                     std::vector<PathList>& lists) {
  files.words = &words;
  files.nextWord = 0;
  files.matches.clear();
  files.nextMatch = 0;
  files.lists = &lists;
  files.nextList = 0;
}

bool TakeGivenFile(GivenFiles& files, GivenFile& file) {
  file.refusal = nullptr;
  if (files.nextMatch < files.matches.size()) {
    file.path = files.matches[files.nextMatch++];
    return true;
  }
  while (files.nextWord < files.words->size()) {
    const char* word = (*files.words)[files.nextWord++];
    files.matches.clear();
    files.nextMatch = 0;
    switch (MatchNamePattern(word, files.matches)) {
      case PatternMatch::NotAPattern:
        file.path = word;
        return true;
      case PatternMatch::NoMatch:
        file.path = word;
        file.refusal = NoMatchReason;
        return true;
      case PatternMatch::Matched:
        file.path = files.matches[files.nextMatch++];
        return true;
    }
  }
  while (files.nextList < files.lists->size()) {
    PathList& list = (*files.lists)[files.nextList];
    while (TakeLine(list, file.path)) {
      if (file.path.empty()) continue;
      // No path holds a NUL, and the text before one names another file.
      if (file.path.find('\0') != std::string::npos) file.refusal = NoFileReason;
      return true;
    }
    ++files.nextList;
  }
  return false;
}
