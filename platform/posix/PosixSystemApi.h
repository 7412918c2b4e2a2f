// SystemApi on POSIX: CLOCK_MONOTONIC, nanosleep, a thread-local last error,
// message texts (the table of platform/posix/PlatformMessages.h first, then
// the C library's errno texts), the resources compiled into the program
// (cmake/Resources.cmake) and the functions of a loaded NotesLibrary.
#pragma once

#include "platform/SystemApi.h"

class PosixSystemApi : public SystemApi {
 public:
  int64_t MonotonicMilliseconds() override;
  void Sleep(uint32_t milliseconds) override;

  uint32_t LastError() override;
  void SetLastError(uint32_t code) override;
  size_t MessageText(uint32_t code, char* out, size_t size) override;

  ResourceHandle FindResource(const char* name, const char* type) override;
  ResourceHandle LoadResource(ResourceHandle found) override;
  uint32_t ResourceSize(ResourceHandle found) override;
  const void* LockResource(ResourceHandle loaded) override;
  // Compiled-in resources live as long as the process: nothing to release.
  void FreeResource(ResourceHandle loaded) override;

  void* FindFunction(LibraryHandle library, const char* name) override;
};
