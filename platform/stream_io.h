// Opening the standard streams that a conversion writes; the conversion
// buffers them itself and closes them with fclose. It reads the working copy
// through the stream that the copy opened (file_system.h).
#pragma once

#include <cstdio>

// The file at path for writing in binary mode from scratch, created or
// truncated, as fopen's "wb". Never waits: a path that cannot take a writer
// at once, as a FIFO without a reader, does not open.
std::FILE* OpenWriteStream(const char* path);
