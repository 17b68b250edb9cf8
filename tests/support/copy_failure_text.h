// The copy stage's failure text for a path given, cut as ConversionError cuts
// it: to its 255 bytes, less the start of a UTF-8 character that does not fit.
#pragma once

#include <cstdio>
#include <string>

#include "conversion/conversion_driver.h"

inline std::string CopyFailureText(const std::string& sourcePath) {
  char whole[4096];
  std::snprintf(whole, sizeof whole, CopyFailureFormat, sourcePath.c_str());
  std::string text = whole;
  std::size_t cut = ConversionErrorSize - 1;
  if (text.size() <= cut) return text;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}
