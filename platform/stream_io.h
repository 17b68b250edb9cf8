// Buffered stream requests, one per field, made as cheap as the system allows.
#pragma once

#include <cstddef>
#include <cstdio>

std::FILE* OpenStream(const char* path, const char* mode);
// False when the stream reports an error on closing, which loses buffered bytes.
bool CloseStream(std::FILE* stream);
// Each returns the number of whole items transferred.
std::size_t ReadItems(void* items, std::size_t itemSize, std::size_t itemCount, std::FILE* stream);
std::size_t WriteItems(const void* items, std::size_t itemSize, std::size_t itemCount, std::FILE* stream);
