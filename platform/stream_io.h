// Opening the standard streams that a conversion reads and writes; the
// conversion buffers them itself and closes them with fclose.
#pragma once

#include <cstdio>

// The file at path for reading in binary mode, as fopen's "rb".
std::FILE* OpenReadStream(const char* path);
// The file at path for writing in binary mode from scratch, created or
// truncated, as fopen's "wb". Never waits: a path that cannot take a writer
// at once, as a FIFO without a reader, does not open.
std::FILE* OpenWriteStream(const char* path);
