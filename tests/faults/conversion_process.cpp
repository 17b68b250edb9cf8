// One run of conversions in a process of its own, for suites that run several
// at once: conversion_process PROGRAM_DIRECTORY SOURCE_PATH... converts each
// source in turn into the program directory, as one run. Exit status 0 when
// every one converted; otherwise 1, with each failure's text on standard
// error.
#include <cstdio>

#include "conversion/conversion_driver.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM_DIRECTORY SOURCE_PATH...\n", argv[0]);
    return 2;
  }
  ProgramDirectory = argv[1];
  RunRecord run;
  StartRun(run, ProgramDirectory, true);
  int status = 0;
  for (int source = 2; source < argc; ++source) {
    const ConversionOutcome outcome = ConvertFile(argv[source], run);
    NoteConversion(run, argv[source], outcome);
    if (outcome.converted) continue;
    std::fprintf(stderr, "%s: %s\n%s\n", argv[source], ConversionError, outcome.reason);
    status = 1;
  }
  return status;
}
