// How terminals hand over a dropped file, and texts close to those: one table
// for the paste decoder, for the key decoder with and without paste markers,
// and for the key source's bursts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct DropForm {
  std::string text;  // as the terminal sends it
  // The plain path when a bracketed paste of the text is one; nullptr when not.
  const char* path;
  // Taken for that path also without paste markers, when it comes in one burst.
  bool unmarked;
};

void PrintTo(const DropForm& form, std::ostream* os);

const std::vector<DropForm>& DropForms();
