// The operating system services the program uses: a monotonic clock, sleep,
// the thread's last error and its text, the program's own resources, and
// looking a function up in a loaded library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/NotesTypes.h"
#include "platform/PlatformOperations.h"

// A resource of the program found by FindResource; 0 is none.
using ResourceHandle = uintptr_t;

// The operations, once: X(failure, result, name, parameters, arguments),
// each with its contract. failure tells wrappers how to fail the call
// without reaching the implementation (platform/PlatformOperations.h).
#define SYSTEM_API_OPERATIONS(X)                                                                                       \
  /* Milliseconds from an arbitrary fixed point; never goes back. */                                                   \
  X(Error, int64_t, MonotonicMilliseconds, (), ())                                                                     \
  X(Void, void, Sleep, (uint32_t milliseconds), (milliseconds))                                                        \
                                                                                                                       \
  /* The calling thread's last platform error code, and setting it. */                                                 \
  X(Code, uint32_t, LastError, (), ())                                                                                 \
  X(Void, void, SetLastError, (uint32_t code), (code))                                                                 \
  /* The message table's text for a code into out; its length, 0 when it has */                                        \
  /* none (and then LastError() tells why). */                                                                         \
  X(Error, size_t, MessageText, (uint32_t code, char* out, size_t size), (code, out, size))                            \
                                                                                                                       \
  /* The program's own resources, by name under a type. A name "#" followed by */                                      \
  /* digits is a numeric identifier. 0 and LastError() set on failure. */                                              \
  X(Error, ResourceHandle, FindResource, (const char* name, const char* type), (name, type))                           \
  X(Error, ResourceHandle, LoadResource, (ResourceHandle found), (found))                                              \
  X(Error, uint32_t, ResourceSize, (ResourceHandle found), (found))                                                    \
  X(Error, const void*, LockResource, (ResourceHandle loaded), (loaded))                                               \
  X(Void, void, FreeResource, (ResourceHandle loaded), (loaded))                                                       \
                                                                                                                       \
  /* A function of a loaded library by name, or nullptr. */                                                            \
  X(Error, void*, FindFunction, (LibraryHandle library, const char* name), (library, name))

class SystemApi {
 public:
  virtual ~SystemApi() = default;
  SYSTEM_API_OPERATIONS(PLATFORM_PURE)
};
