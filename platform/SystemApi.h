// The operating system services the program uses: a monotonic clock, sleep,
// the thread's last error and its text, the program's own resources, and
// looking a function up in a loaded library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/NotesTypes.h"

// A resource of the program found by FindResource; 0 is none.
using ResourceHandle = uintptr_t;

class SystemApi {
 public:
  virtual ~SystemApi() = default;

  // Milliseconds from an arbitrary fixed point; never goes back.
  virtual int64_t MonotonicMilliseconds() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;

  // The calling thread's last platform error code, and setting it.
  virtual uint32_t LastError() = 0;
  virtual void SetLastError(uint32_t code) = 0;
  // The message table's text for a code into out; its length, 0 when it has
  // none (and then LastError() tells why).
  virtual size_t MessageText(uint32_t code, char* out, size_t size) = 0;

  // The program's own resources, by name under a type. A name "#" followed by
  // digits is a numeric identifier. 0 and LastError() set on failure.
  virtual ResourceHandle FindResource(const char* name, const char* type) = 0;
  virtual ResourceHandle LoadResource(ResourceHandle found) = 0;
  virtual uint32_t ResourceSize(ResourceHandle found) = 0;
  virtual const void* LockResource(ResourceHandle loaded) = 0;
  virtual void FreeResource(ResourceHandle loaded) = 0;

  // A function of a loaded library by name, or nullptr.
  virtual void* FindFunction(LibraryHandle library, const char* name) = 0;
};
