// The copy stage's failure text for a typed path, cut as ConversionError cuts it.
#pragma once

#include <cstdio>
#include <string>

#include "conversion/conversion_driver.h"

inline std::string CopyFailureText(const std::string& typedPath) {
  char text[ConversionErrorSize];
  std::snprintf(text, sizeof text, CopyFailureFormat, typedPath.c_str());
  return text;
}
