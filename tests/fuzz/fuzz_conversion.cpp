// Arbitrary bytes as a source file, through the whole ConvertFile in a
// program directory of its own. Every run ends in success or one of the
// texts of a stage after the copy, leaves no working file, and a success
// leaves outputs of exactly the sizes their headers give. A content failure
// says one line of where and why, whose bytes lie in the file and whose size
// is the file's; a check of the file ends as its conversion does.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/conversion_driver.h"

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

int ReadWordAt(const std::string& path, long offset) {
  FILE* file = std::fopen(path.c_str(), "rb");
  Require(file != nullptr);
  uint8_t bytes[2] = {0, 0};
  Require(std::fseek(file, offset, SEEK_SET) == 0 && std::fread(bytes, 1, 2, file) == 2);
  std::fclose(file);
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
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
  if (!conversion.converted) {
    CheckFailure(ConversionError);
    CheckLine(conversion.reason, size);
    Require(std::strcmp(checkText, ConversionError) == 0 &&
            std::strcmp(check.reason, conversion.reason) == 0);
    return 0;
  }
  const long tileCount = static_cast<long>(ReadWordAt(TgrPath, 4)) * ReadWordAt(TgrPath, 6);
  Require(SizeOf(TgrPath) == 8 + (tileCount > 0 ? tileCount : 0));
  const int count = ReadWordAt(EnlPath, 4);
  Require(SizeOf(EnlPath) == 8 + 12L * (count > 0 ? count : 0));
  Require(conversion.reason[0] == '\0');
  Require(std::strcmp(conversion.tgrName, "fuzz.tgr") == 0 &&
          std::strcmp(conversion.enlName, "fuzz.enl") == 0);
  const SourceSummary& summary = check.summary;
  Require(summary.width == ReadWordAt(TgrPath, 4) && summary.height == ReadWordAt(TgrPath, 6) &&
          summary.units == (count > 0 ? count : 0));
  return 0;
}
