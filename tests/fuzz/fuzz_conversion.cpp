// Arbitrary bytes as a source file, through the whole ConvertFile in a
// program directory of its own, judged by the format's own rule
// (source_rule.h): a source converts exactly when the rule reads it whole and
// every unit translates, and otherwise fails with the text of the stage the
// rule names. Every run leaves no working file; a success leaves the TGR file
// that the rule's map section makes and an ENL file of the rule's count,
// words and name numbers. A content failure says one line of where and why,
// whose bytes lie in the file and whose size is the file's; a check of the
// file ends as its conversion does.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/conversion_driver.h"
#include "tests/fuzz/source_rule.h"

namespace {

std::string Directory;
std::string SourcePath;
std::string TemporaryPath;
std::string TgrPath;
std::string EnlPath;
// Each conversion a run's first: nothing is noted in it.
RunRecord Run;

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

long SizeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

RuleReading Rule;
// Room for the longest output and a byte more, to see that nothing follows.
uint8_t Output[8 + 12 * RuleMostUnits + 1];

// The file's bytes into Output; how many.
std::size_t ReadWhole(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  Require(file != nullptr);
  const std::size_t size = std::fread(Output, 1, sizeof Output, file);
  Require(std::ferror(file) == 0);
  std::fclose(file);
  return size;
}

// The failure text the rule gives the source, or none when it converts.
const char* FailureByRule(const uint8_t* data, const RuleReading& rule) {
  switch (rule.failed) {
    case RuleSection::Header: return HeaderFailureText;
    case RuleSection::Map: return MapFailureText;
    case RuleSection::Units: return UnitsFailureText;
    case RuleSection::Whole: break;
  }
  for (int i = 0; i < rule.count; ++i) {
    if (!TranslatesByRule(RuleUnitAt(data + rule.unitAt[i]))) return EntityTableFailureText;
  }
  return nullptr;
}

// The TGR file: its tag, then the map section byte for byte.
void CheckTgr(const uint8_t* data, const RuleReading& rule) {
  const std::size_t mapSize = rule.tilesAt + static_cast<std::size_t>(rule.tileCount) - rule.mapAt;
  const std::size_t size = ReadWhole(TgrPath);
  Require(size == 4 + mapSize);
  Require(std::memcmp(Output, "TGR\x10", 4) == 0);
  Require(std::memcmp(Output + 4, data + rule.mapAt, mapSize) == 0);
}

// The ENL file: its header with the count as read, then an entity per unit
// with the unit's words and its name number.
void CheckEnl(const uint8_t* data, const RuleReading& rule) {
  const std::size_t size = ReadWhole(EnlPath);
  const int units = rule.count > 0 ? rule.count : 0;
  Require(size == 8 + 12 * static_cast<std::size_t>(units));
  Require(std::memcmp(Output, "ENL\0", 4) == 0);
  Require(RuleWord(Output + 4) == rule.count && RuleWord(Output + 6) == 0);
  for (int i = 0; i < units; ++i) {
    const RuleUnit unit = RuleUnitAt(data + rule.unitAt[i]);
    const uint8_t* entity = Output + 8 + 12 * i;
    Require(RuleWord(entity) == unit.word1 && RuleWord(entity + 2) == unit.word2 &&
            RuleWord(entity + 4) == unit.word3);
    Require(RuleWord(entity + 6) == (unit.nameLength > 0 ? 100 + i : 0));
  }
}

// Every "N (0xN)" after marker in line: the decimal and the hex agree, and
// each is below the file's size (a byte) or the size itself.
void CheckCounts(const char* line, const char* marker, std::size_t size, bool isSize) {
  for (const char* at = std::strstr(line, marker); at != nullptr;
       at = std::strstr(at + 1, marker)) {
    unsigned long decimal = 0;
    unsigned long hex = 0;
    char closing = '\0';
    Require(std::sscanf(at + std::strlen(marker), "%lu (0x%lX%c", &decimal, &hex, &closing) == 3);
    Require(decimal == hex && closing == ')');
    Require(isSize ? decimal == size : decimal < size);
  }
}

// One line of printable ASCII, at most 200 bytes, of the positions in the file.
void CheckLine(const char* line, std::size_t size) {
  const std::size_t length = std::strlen(line);
  Require(length > 0 && length <= 200);
  for (std::size_t i = 0; i < length; ++i) Require(line[i] >= 0x20 && line[i] <= 0x7E);
  CheckCounts(line, "at byte ", size, false);
  CheckCounts(line, "ends after ", size, true);
}

// A source that is read whole opens the TGR file and nothing else before its
// units are translated; one that is not opens no output at all.
void CheckFailure(const char* text) {
  if (std::strcmp(text, EntityTableFailureText) == 0) {
    Require(SizeOf(TgrPath) >= 0 && SizeOf(EnlPath) < 0);
    return;
  }
  Require(std::strcmp(text, HeaderFailureText) == 0 ||
          std::strcmp(text, MapFailureText) == 0 ||
          std::strcmp(text, UnitsFailureText) == 0);
  Require(SizeOf(TgrPath) < 0 && SizeOf(EnlPath) < 0);
}

void RemoveDirectory() {
  for (const std::string* path : {&SourcePath, &TemporaryPath, &TgrPath, &EnlPath}) {
    unlink(path->c_str());
  }
  rmdir(Directory.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // On a tmpfs where there is one: each conversion flushes its outputs, which
  // on a disk would bound the fuzzer by the disk's speed.
  char directory[] = "/dev/shm/trevok-fuzz-XXXXXX";
  char elsewhere[] = "/tmp/trevok-fuzz-XXXXXX";
  const char* made = mkdtemp(directory);
  if (made == nullptr) made = mkdtemp(elsewhere);
  Require(made != nullptr);
  Directory = made;
  ProgramDirectory = Directory.c_str();
  StartRun(Run, ProgramDirectory, true);
  SourcePath = Directory + "/fuzz.dat";
  TemporaryPath = Directory + "/temp.bin";
  TgrPath = Directory + "/fuzz.tgr";
  EnlPath = Directory + "/fuzz.enl";
  std::atexit(RemoveDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FILE* source = std::fopen(SourcePath.c_str(), "wb");
  Require(source != nullptr);
  Require(size == 0 || std::fwrite(data, 1, size, source) == size);
  Require(std::fclose(source) == 0);
  unlink(TgrPath.c_str());
  unlink(EnlPath.c_str());

  const ConversionOutcome check = CheckFile(SourcePath.c_str());
  char checkText[ConversionErrorSize];
  std::memcpy(checkText, ConversionError, sizeof checkText);
  Require(SizeOf(TemporaryPath) < 0 && SizeOf(TgrPath) < 0 && SizeOf(EnlPath) < 0);

  const ConversionOutcome conversion = ConvertFile(SourcePath.c_str(), Run);

  Require(SizeOf(TemporaryPath) < 0);
  Require(check.converted == conversion.converted);
  WalkByRule(data, size, Rule);
  const char* failure = FailureByRule(data, Rule);
  Require(conversion.converted == (failure == nullptr));
  if (!conversion.converted) {
    Require(std::strcmp(ConversionError, failure) == 0);
    CheckFailure(ConversionError);
    CheckLine(conversion.reason, size);
    Require(std::strcmp(checkText, ConversionError) == 0 &&
            std::strcmp(check.reason, conversion.reason) == 0);
    return 0;
  }
  CheckTgr(data, Rule);
  CheckEnl(data, Rule);
  Require(conversion.reason[0] == '\0');
  Require(std::strcmp(conversion.tgrName, "fuzz.tgr") == 0 &&
          std::strcmp(conversion.enlName, "fuzz.enl") == 0);
  const SourceSummary& summary = check.summary;
  Require(summary.width == RuleWord(data + Rule.mapAt) &&
          summary.height == RuleWord(data + Rule.mapAt + 2) &&
          summary.units == (Rule.count > 0 ? Rule.count : 0));
  return 0;
}
