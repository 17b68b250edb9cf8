// The staged release program as the dynamic loader sees it: only the C library
// to load, no symbols, no debug information, no folder of the build.
#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "shipped_file.h"

namespace {

constexpr char ReleaseProgram[] = TREVOK_RELEASE_PROGRAM;

// The section table of a 64-bit ELF file and the texts it names.
class ReleaseElf : public testing::Test {
 protected:
  void SetUp() override {
    bytes_ = ReadShippedFile(ReleaseProgram);
    ASSERT_GE(bytes_.size(), sizeof header_) << ReleaseProgram << " cannot be read";
    std::memcpy(&header_, bytes_.data(), sizeof header_);
    ASSERT_EQ(std::memcmp(header_.e_ident, ELFMAG, SELFMAG), 0);
    ASSERT_EQ(header_.e_ident[EI_CLASS], ELFCLASS64);
    ASSERT_EQ(header_.e_machine, EM_X86_64);
    ASSERT_EQ(header_.e_shentsize, sizeof(Elf64_Shdr));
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
};

// libstdc++ and libgcc are linked in; the C library stays shared.
TEST_F(ReleaseElf, NeedsOnlyTheCLibrary) {
  const std::set<std::string> needed = Needed();
  EXPECT_EQ(needed.count("libc.so.6"), 1u) << "the C library is not loaded at run time";
  // glibc: the library, its maths part and its loader, which thread-local storage asks for.
  const std::set<std::string> cLibrary = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"};
  for (const std::string& library : needed) {
    EXPECT_EQ(cLibrary.count(library), 1u) << library << " is loaded at run time";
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
