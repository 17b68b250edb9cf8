/*
 * Sorts what a system found about a failed open or copy into a CopyFailure, and holds the shared
 * buffer.
 */
#include "platform/file_failures.h"

uint8_t CopyBuffer[CopyBufferSize];

CopyFailure SourceFailure(SourceKind kind, OpenError error) {
  if (kind == SourceKind::Folder) return CopyFailure::Folder;
  if (kind == SourceKind::Special) return CopyFailure::NotRegularFile;
  // Reached only for RegularOrUnknown, so a folder whose open gave Denied is still reported as
  // Folder.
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

CopyFailure WorkingCopyFailure(bool copyMade, CopyFailure refused) {
  return copyMade ? CopyFailure::Other : refused;
}
