// A program directory's lock held by the test, as any process that can open
// the directory can hold it: on POSIX a lock on the directory itself, on
// Windows its working file open without sharing. Released at the latest
// when it goes.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

class HeldDirectoryLock {
 public:
  HeldDirectoryLock() = default;
  HeldDirectoryLock(const HeldDirectoryLock&) = delete;
  HeldDirectoryLock& operator=(const HeldDirectoryLock&) = delete;
  ~HeldDirectoryLock() { Release(); }

  // directory may be spelled in any way that names it.
  bool Hold(const std::string& directory) {
#ifdef _WIN32
    const std::string path = directory + "\\temp.bin";
    handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                          CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
#else
    descriptor_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return descriptor_ >= 0 && flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
#endif
  }

  void Release() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int descriptor_ = -1;
#endif
};
