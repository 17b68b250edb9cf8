// The staged release program as the kernel and the linker see it: static and
// position-independent, with no loader to ask for and no library to load; no
// call that would load code or data of the system it runs on; no symbols, no
// debug information, no folder of the build.
#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shipped_file.h"

namespace {

constexpr char ReleaseProgram[] = TREVOK_RELEASE_PROGRAM;
// The map of the program's link, with its cross-reference table.
constexpr char LinkMap[] = TREVOK_LINK_MAP;

#ifdef __aarch64__
constexpr Elf64_Half Machine = EM_AARCH64;
#else
constexpr Elf64_Half Machine = EM_X86_64;
#endif

// The section table of a 64-bit ELF file and the texts it names.
class ReleaseElf : public testing::Test {
 protected:
  void SetUp() override {
    bytes_ = ReadShippedFile(ReleaseProgram);
    ASSERT_GE(bytes_.size(), sizeof header_) << ReleaseProgram << " cannot be read";
    std::memcpy(&header_, bytes_.data(), sizeof header_);
    ASSERT_EQ(std::memcmp(header_.e_ident, ELFMAG, SELFMAG), 0);
    ASSERT_EQ(header_.e_ident[EI_CLASS], ELFCLASS64);
    ASSERT_EQ(header_.e_machine, Machine);
    ASSERT_EQ(header_.e_shentsize, sizeof(Elf64_Shdr));
    ASSERT_EQ(header_.e_phentsize, sizeof(Elf64_Phdr));
    ASSERT_LE(header_.e_phoff + header_.e_phnum * sizeof(Elf64_Phdr), bytes_.size());
    segments_.resize(header_.e_phnum);
    std::memcpy(segments_.data(), bytes_.data() + header_.e_phoff,
                segments_.size() * sizeof(Elf64_Phdr));
    ASSERT_LE(header_.e_shoff + header_.e_shnum * sizeof(Elf64_Shdr), bytes_.size());
    sections_.resize(header_.e_shnum);
    std::memcpy(sections_.data(), bytes_.data() + header_.e_shoff,
                sections_.size() * sizeof(Elf64_Shdr));
    ASSERT_LT(header_.e_shstrndx, sections_.size());
  }

  // A text in a string table section; empty when it lies outside.
  std::string Text(const Elf64_Shdr& table, std::size_t offset) const {
    if (offset >= table.sh_size || table.sh_offset + table.sh_size > bytes_.size()) return "";
    const char* text = bytes_.data() + table.sh_offset + offset;
    return std::string(text, strnlen(text, table.sh_size - offset));
  }

  std::string Name(const Elf64_Shdr& section) const {
    return Text(sections_[header_.e_shstrndx], section.sh_name);
  }

  // The DT_NEEDED entries of the dynamic section: the libraries loaded at start.
  std::set<std::string> Needed() const {
    std::set<std::string> needed;
    for (const Elf64_Shdr& section : sections_) {
      if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections_.size()) continue;
      const Elf64_Shdr& strings = sections_[section.sh_link];
      for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
        if (section.sh_offset + at + sizeof(Elf64_Dyn) > bytes_.size()) break;
        Elf64_Dyn entry;
        std::memcpy(&entry, bytes_.data() + section.sh_offset + at, sizeof entry);
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_NEEDED) needed.insert(Text(strings, entry.d_un.d_val));
      }
    }
    return needed;
  }

  std::vector<char> bytes_;
  Elf64_Ehdr header_{};
  std::vector<Elf64_Shdr> sections_;
  std::vector<Elf64_Phdr> segments_;
};

// The kernel loads it whole, where it likes: no interpreter to start first
// (readelf's "Requesting program interpreter"), no library to load.
TEST_F(ReleaseElf, IsStaticAndPositionIndependent) {
  EXPECT_EQ(header_.e_type, ET_DYN) << "not position-independent: no address-space randomisation";
  for (const Elf64_Phdr& segment : segments_) {
    EXPECT_NE(segment.p_type, static_cast<Elf64_Word>(PT_INTERP)) << "asks for an interpreter";
  }
  for (const std::string& library : Needed()) ADD_FAILURE() << library << " is loaded at run time";
}

// Symbol -> the files the link map's cross-reference table lists for it: the
// one that defines it first, then every one that refers to it.
std::map<std::string, std::vector<std::string>> CrossReferences() {
  std::ifstream map(LinkMap);
  std::map<std::string, std::vector<std::string>> files;
  std::string line;
  while (std::getline(map, line) && line != "Cross Reference Table") {
  }
  std::string symbol;
  while (std::getline(map, line)) {
    std::istringstream words(line);
    std::string word;
    if (!line.empty() && line[0] != ' ') words >> symbol;
    if (words >> word) files[symbol].push_back(word);
  }
  return files;
}

// Static glibc loads code or data of the system it runs on for these: NSS
// for user lookups, locales, character sets through iconv, and dlopen
// itself. glibc links some of them in for its own plumbing, which runs only
// once they are called: so nothing may refer to them.
bool LoadsFromTheSystem(const std::string& symbol) {
  return symbol == "dlopen" || symbol == "dlmopen" || symbol == "setlocale" ||
         symbol.rfind("iconv", 0) == 0 || symbol.rfind("getpw", 0) == 0;
}

TEST(ReleaseLink, NothingCallsWhatLoadsFromTheSystem) {
  const std::map<std::string, std::vector<std::string>> references = CrossReferences();
  ASSERT_GT(references.count("main"), 0u) << LinkMap << " has no cross-reference table";
  for (const auto& [symbol, files] : references) {
    if (!LoadsFromTheSystem(symbol)) continue;
    for (std::size_t i = 1; i < files.size(); ++i) {
      ADD_FAILURE() << files[i] << " calls " << symbol;
    }
  }
}

TEST_F(ReleaseElf, IsStripped) {
  for (const Elf64_Shdr& section : sections_) {
    const std::string name = Name(section);
    EXPECT_NE(section.sh_type, static_cast<Elf64_Word>(SHT_SYMTAB)) << name;
    EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
  }
}

TEST_F(ReleaseElf, HoldsNoBuildFolder) {
  for (const BuildFolder& folder : BuildFolders()) {
    EXPECT_FALSE(Holds(bytes_, folder.path)) << "the " << folder.what << " " << folder.path;
  }
}

}  // namespace
