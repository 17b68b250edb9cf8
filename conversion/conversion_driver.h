// Converts one Trevok file into a TGR file and an ENL file in ProgramDirectory.
#pragma once

constexpr int PathBufferSize = 264;
constexpr int ConversionErrorSize = 256;

// The directory of the running executable, without a trailing separator.
// Set once at start-up, before the first conversion.
extern const char* ProgramDirectory;

extern char FullSourcePath[PathBufferSize];
extern char BaseName[PathBufferSize];
extern char OutputPath[PathBufferSize];
// The failure text of the last failed conversion; untouched by a success.
extern char ConversionError[ConversionErrorSize];

// True when both outputs were written in full; otherwise false with the reason
// in ConversionError.
bool ConvertFile(const char* typedPath);
