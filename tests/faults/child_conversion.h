// ConvertFile in a forked child, so a test can give it a file-size limit or
// another user without touching the test process itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct ChildConversion {
  bool finished;  // the child prepared, converted and reported
  bool converted;
  std::string error;   // ConversionError after a failed conversion
  std::string reason;  // the outcome's reason
};

struct RunRecord;

// prepare runs in the child before the conversion; false ends the child
// unreported. The outputs go into the run's folder, the program's own when
// no run is given.
ChildConversion ConvertInChild(const std::string& sourcePath, const std::function<bool()>& prepare,
                               const RunRecord* run = nullptr);

// For prepare: no file of the child may grow past limit bytes. Past it a
// write stores what fits and then fails, instead of the signal ending the child.
std::function<bool()> FileSizeLimit(std::size_t limit);

// For prepare: the rest of the child runs as an unprivileged user; when the
// tests do not run as root they already are one and nothing changes.
bool BecomeUnprivilegedUser();
// The user that BecomeUnprivilegedUser makes the child, for preparing files it may use.
unsigned UnprivilegedUserId();
// Makes path that user's, with mode, so that root's rights play no part.
bool GiveToUnprivilegedUser(const std::string& path, unsigned mode);
