// The staged release exe and its console companion as Windows reads them:
// their version resource, the icon group "0" and the manifest, and images
// without symbols, time stamp or runtime DLL beside the system's, each of
// its own subsystem.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shipped_file.h"
#include "trevok_version.h"

namespace {

// A program that ships, and the subsystem its image's header names.
struct ReleaseProgram {
  const char* name;
  const char* path;
  WORD subsystem;
};

const ReleaseProgram ReleasePrograms[] = {
    {"Exe", TREVOK_RELEASE_EXE, IMAGE_SUBSYSTEM_WINDOWS_GUI},
    {"Companion", TREVOK_RELEASE_COM, IMAGE_SUBSYSTEM_WINDOWS_CUI},
};

std::string ProgramName(const testing::TestParamInfo<ReleaseProgram>& info) {
  return info.param.name;
}

std::vector<char> ReadVersionInfo(const char* program) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(program, &ignored);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoA(program, 0, size, info.data())) info.clear();
  return info;
}

// A value of the string table that the first Translation entry names; empty when missing.
std::string VersionString(std::vector<char>& info, const char* name) {
  // One entry of the Translation array as the resource stores it, two 16-bit words. The length
  // check below makes sure that at least one entry is there before it is read.
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(Translation)) {
    return "";
  }
  char query[128];
  // The string table is named by language and code page as four hex digits each: 0x0409 and 0x04B0
  // give \StringFileInfo\040904b0\ProductName for "ProductName".
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                translation->codePage, name);
  char* value = nullptr;
  if (!VerQueryValueA(info.data(), query, reinterpret_cast<void**>(&value), &length)) return "";
  // Copied out, since value points into info.
  return std::string(value);
}

// The program as a data file, so that its resources can be found without running it.
class ReleaseResources : public testing::TestWithParam<ReleaseProgram> {
 protected:
  void SetUp() override {
    const char* program = GetParam().path;
    module_ = LoadLibraryExA(program, nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << program << " does not load as a data file";
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // The bytes of one resource; empty when it is missing.
  std::string Resource(const char* name, const char* type) const {
    // The bytes belong to the loaded module, so they are copied into a string. The size is passed
    // along because icon data contains zero bytes, at which a plain C string would end.
    HRSRC found = FindResourceA(module_, name, type);
    if (found == nullptr) return "";
    HGLOBAL loaded = LoadResource(module_, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes == nullptr ? "" : std::string(bytes, SizeofResource(module_, found));
  }

  HMODULE module_ = nullptr;
};

class ReleaseVersion : public testing::TestWithParam<ReleaseProgram> {};

TEST_P(ReleaseVersion, FixedPartIsTheProjectVersion) {
  const char* program = GetParam().path;
  std::vector<char> info = ReadVersionInfo(program);
  ASSERT_FALSE(info.empty()) << program << " has no version resource";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = MAKELONG(TREVOK_VERSION_MINOR, TREVOK_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, TREVOK_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// The companion's resource is the exe's own, its original name included.
TEST_P(ReleaseVersion, StringsNameTheProductAndItsVersion) {
  const char* program = GetParam().path;
  std::vector<char> info = ReadVersionInfo(program);
  ASSERT_FALSE(info.empty()) << program << " has no version resource";
  const struct {
    const char* name;
    const char* expected;
  } strings[] = {
      {"ProductName", "Trevok-2-Tgr"},
      {"ProductVersion", TREVOK_VERSION},
      {"FileVersion", TREVOK_VERSION},
      {"OriginalFilename", "trevok2tgr.exe"},
  };
  for (const auto& string : strings) {
    EXPECT_EQ(VersionString(info, string.name), string.expected) << string.name;
  }
  EXPECT_NE(VersionString(info, "FileDescription"), "") << "FileDescription";
}

INSTANTIATE_TEST_SUITE_P(Programs, ReleaseVersion, testing::ValuesIn(ReleasePrograms),
                         ProgramName);

// One 32x32 image of 32-bit colour, stored as PNG.
TEST_P(ReleaseResources, IconGroupZeroHoldsOnePngImage) {
#pragma pack(push, 2)
  struct IconGroupEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInResource;
    WORD id;
  };
  struct IconGroup {
    WORD reserved, type, count;
    IconGroupEntry entries[1];
  };
#pragma pack(pop)
  const std::string group = Resource("0", RT_GROUP_ICON);
  ASSERT_GE(group.size(), sizeof(IconGroup)) << "no icon group named \"0\"";
  IconGroup header;
  std::memcpy(&header, group.data(), sizeof header);
  ASSERT_EQ(header.count, 1);
  const IconGroupEntry& entry = header.entries[0];
  EXPECT_EQ(entry.width, 32);
  EXPECT_EQ(entry.height, 32);
  EXPECT_EQ(entry.bitCount, 32);
  const std::string image = Resource(MAKEINTRESOURCEA(entry.id), RT_ICON);
  EXPECT_EQ(image.size(), entry.bytesInResource);
  EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_P(ReleaseResources, ManifestRunsAsInvokerUnderTheProjectVersion) {
  const std::string manifest = Resource(MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(manifest, "") << "no manifest";
  const std::string version = "version=\"" TREVOK_VERSION ".0\"";
  for (const std::string& text :
       {std::string("level=\"asInvoker\""), std::string("uiAccess=\"false\""), version}) {
    EXPECT_NE(manifest.find(text), std::string::npos) << text << " not in:\n" << manifest;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ReleaseResources, testing::ValuesIn(ReleasePrograms),
                         ProgramName);

// The PE image as the file holds it, with a reader of relative addresses.
class ReleaseImage : public testing::TestWithParam<ReleaseProgram> {
 protected:
  void SetUp() override {
    const char* program = GetParam().path;
    bytes_ = ReadShippedFile(program);
    ASSERT_GE(bytes_.size(), sizeof(IMAGE_DOS_HEADER)) << program << " cannot be read";
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes_.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    ntOffset_ = static_cast<std::size_t>(dos.e_lfanew);
    ASSERT_LE(ntOffset_ + sizeof nt_, bytes_.size());
    std::memcpy(&nt_, bytes_.data() + ntOffset_, sizeof nt_);
    ASSERT_EQ(nt_.Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
    ASSERT_EQ(nt_.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    const std::size_t first = ntOffset_ + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                              nt_.FileHeader.SizeOfOptionalHeader;
    sections_.resize(nt_.FileHeader.NumberOfSections);
    ASSERT_LE(first + sections_.size() * sizeof(IMAGE_SECTION_HEADER), bytes_.size());
    std::memcpy(sections_.data(), bytes_.data() + first,
                sections_.size() * sizeof(IMAGE_SECTION_HEADER));
  }

  // The text at a relative address; empty when no section holds it.
  std::string TextAt(DWORD address) const {
    const std::size_t offset = FileOffset(address);
    if (offset == 0) return "";
    const char* text = bytes_.data() + offset;
    // The search for the terminator stops at the end of the file.
    return std::string(text, strnlen(text, bytes_.size() - offset));
  }

  // Turns an address relative to the loaded image into an offset in the file. With a section at
  // address 0x3000 whose data starts at 0x1800 in the file, 0x3010 becomes 0x1810. An address that
  // no section's file data covers gives 0, which can mean "none" because the DOS header lies
  // there.
  std::size_t FileOffset(DWORD address) const {
    for (const IMAGE_SECTION_HEADER& section : sections_) {
      if (address >= section.VirtualAddress &&
          address < section.VirtualAddress + section.SizeOfRawData) {
        const std::size_t offset = section.PointerToRawData + (address - section.VirtualAddress);
        return offset < bytes_.size() ? offset : 0;
      }
    }
    return 0;
  }

  // Walks the import descriptors, which stand one after another, one for each DLL, up to the
  // closing one without a name. The list is empty when the import directory cannot be located in
  // the file.
  std::vector<std::string> ImportedDlls() const {
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY& imports =
        nt_.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::size_t offset = FileOffset(imports.VirtualAddress);
    IMAGE_IMPORT_DESCRIPTOR descriptor;
    while (offset != 0 && offset + sizeof descriptor <= bytes_.size()) {
      std::memcpy(&descriptor, bytes_.data() + offset, sizeof descriptor);
      if (descriptor.Name == 0) break;
      names.push_back(TextAt(descriptor.Name));
      offset += sizeof descriptor;
    }
    return names;
  }

  std::vector<char> bytes_;
  std::size_t ntOffset_ = 0;
  IMAGE_NT_HEADERS64 nt_{};
  std::vector<IMAGE_SECTION_HEADER> sections_;
};

// No time of the link and no debug directory: two links of one commit give one image.
TEST_P(ReleaseImage, CarriesNoTimeStamp) {
  EXPECT_EQ(nt_.FileHeader.TimeDateStamp, 0u);
  EXPECT_EQ(nt_.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG].Size, 0u);
}

TEST_P(ReleaseImage, IsStripped) {
  EXPECT_EQ(nt_.FileHeader.PointerToSymbolTable, 0u);
  EXPECT_EQ(nt_.FileHeader.NumberOfSymbols, 0u);
  for (const IMAGE_SECTION_HEADER& section : sections_) {
    const std::string name(reinterpret_cast<const char*>(section.Name),
                           strnlen(reinterpret_cast<const char*>(section.Name), 8));
    // A name of "/" and a number stands for a long one, as debug sections have.
    EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
    EXPECT_NE(name.rfind("/", 0), 0u) << name;
  }
}

// The exe a windowed program, the companion a console program.
TEST_P(ReleaseImage, IsOfItsOwnSubsystem) {
  EXPECT_EQ(nt_.OptionalHeader.Subsystem, GetParam().subsystem);
}

// A runtime DLL (libstdc++, libgcc, winpthread) would not be in the system directory.
TEST_P(ReleaseImage, ImportsOnlySystemDlls) {
  char systemDirectory[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryA(systemDirectory, sizeof systemDirectory), 0u);
  const std::vector<std::string> dlls = ImportedDlls();
  ASSERT_FALSE(dlls.empty());
  for (const std::string& dll : dlls) {
    const std::string path = std::string(systemDirectory) + "\\" + dll;
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES)
        << dll << " is not a system DLL";
  }
}

TEST_P(ReleaseImage, HoldsNoBuildFolder) {
  for (const BuildFolder& folder : BuildFolders()) {
    EXPECT_FALSE(Holds(bytes_, folder.path)) << "the " << folder.what << " " << folder.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ReleaseImage, testing::ValuesIn(ReleasePrograms), ProgramName);

}  // namespace
