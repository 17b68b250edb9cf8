/*
 * Sorts what each system found into the failures that callers report, and does the name drawing
 * and identity hashing that both systems share. System errors arrive already sorted, as an
 * OpenError or through SaveFaultOf, so no error number is interpreted here.
 */
#include "platform/file_failures.h"

#include <cstring>

uint8_t CopyBuffer[CopyBufferSize];

CopyFailure SourceFailure(SourceKind kind, OpenError error) {
  if (kind == SourceKind::Folder) return CopyFailure::Folder;
  if (kind == SourceKind::Special) return CopyFailure::NotRegularFile;
  switch (error) {
    case OpenError::NameTooLong:
      return CopyFailure::PathTooLong;
    case OpenError::Missing:
      return CopyFailure::NoFile;
    case OpenError::Denied:
      return CopyFailure::NotReadable;
    default:
      return CopyFailure::Other;
  }
}

CopyFailure WorkingCopyFailure(bool copyMade, CopyFailure refused, SaveFault written) {
  // Once the copy is made, refused is ignored: a fault other than the three disk ones, None
  // included, becomes Other.
  return copyMade ? DiskCopyFailure(written, CopyFailure::Other) : refused;
}

CopyFailure DiskCopyFailure(SaveFault fault, CopyFailure otherwise) {
  switch (fault) {
    case SaveFault::DiskFull:
      return CopyFailure::DiskFull;
    case SaveFault::QuotaUsedUp:
      return CopyFailure::QuotaUsedUp;
    case SaveFault::DiskError:
      return CopyFailure::DiskError;
    default:
      return otherwise;
  }
}

SaveFailure SystemFailure(int systemError) {
  return SaveFailure{SaveFaultOf(systemError), systemError};
}

// SplitMix64's finish, so that draws that differ in a bit differ in every
// letter; small letters and digits alone, which a case-blind name keeps apart.
void NameNewOutputFrom(uint64_t drawn, uint64_t process, unsigned attempt,
                       char (&name)[NewOutputNameSize]) {
  constexpr char Letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // An odd multiplier keeps the products of different attempts different, so one process's
  // attempts enter the mixing with different values.
  uint64_t mixed = (drawn ^ (process << 32) ^ (uint64_t{attempt} * 0x2545F4914F6CDD1Du)) +
                   0x9E3779B97F4A7C15u;
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
  mixed ^= mixed >> 31;
  // The prefix's 12 characters go in without their terminator: the letters fill bytes 12 to 19,
  // and the terminator takes the last, 20.
  std::memcpy(name, NewOutputNamePrefix, sizeof NewOutputNamePrefix - 1);
  char* letter = name + sizeof NewOutputNamePrefix - 1;
  for (std::size_t at = 0; at < NewOutputNameLetters; ++at) {
    // Base-36 digits, lowest first: a mixed of 37 would give "11000000".
    letter[at] = Letters[mixed % (sizeof Letters - 1)];
    mixed /= sizeof Letters - 1;
  }
  letter[NewOutputNameLetters] = '\0';
}

bool IsSameFile(const FileIdentity& one, const FileIdentity& other) {
  return one.volume == other.volume &&
         std::memcmp(one.number, other.number, sizeof one.number) == 0;
}

// Over the identity's bytes, the volume's then the number's.
std::size_t IdentityHash(const FileIdentity& identity) {
  uint64_t hash = HashStart;
  for (int at = 0; at < 8; ++at) {
    // Shifting takes the volume's low byte first on any host; the hash covers just what IsSameFile
    // compares, so equal identities hash alike.
    hash = HashUnit(hash, static_cast<uint32_t>((identity.volume >> (8 * at)) & 0xFF));
  }
  for (const uint8_t byte : identity.number) hash = HashUnit(hash, byte);
  return static_cast<std::size_t>(hash);
}
