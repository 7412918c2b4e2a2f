/*
 * Provides clock, sleep, last error, message texts and resource and function lookup on POSIX
 * calls. A failing lookup returns 0 or null and leaves a code in the last error; success does not
 * clear an earlier code, so it means something only straight after a failure. A resource handle is
 * the address of its ProgramResource as an integer, which the later resource calls cast back.
 */
#include "platform/posix/PosixSystemApi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/HttpApi.h"
#include "platform/NotesLibrary.h"
#include "platform/posix/PlatformMessages.h"
#include "platform/posix/ProgramResources.h"

namespace {
// One per thread, so that a failure elsewhere cannot overwrite it.
thread_local uint32_t LastErrorCode = 0;
void SetThreadLastError(uint32_t code) { LastErrorCode = code; }
}  // namespace

int64_t PosixSystemApi::MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void PosixSystemApi::Sleep(uint32_t milliseconds) {
  // 1500 ms becomes 1 s and 500000000 ns, as nanosleep rejects a full second of nanoseconds.
  timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
  // After a signal, remaining holds the time left, so the sleep resumes instead of starting over.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

uint32_t PosixSystemApi::LastError() { return LastErrorCode; }

void PosixSystemApi::SetLastError(uint32_t code) { SetThreadLastError(code); }

size_t PosixSystemApi::MessageText(uint32_t code, char* out, size_t size) {
  if (out == nullptr || size == 0) {
    SetThreadLastError(HttpError::InvalidParameter);
    return 0;
  }
  out[0] = '\0';
  const char* text = PlatformMessageText(code);
  int length = 0;
  if (text != nullptr) {
    length = snprintf(out, size, "%s", text);
  } else {
    // Codes outside the table are looked up as errno values; larger ones would not fit an int.
    const char* description = code <= 0x7FFFFFFF ? strerrordesc_np(static_cast<int>(code)) : nullptr;
    if (description == nullptr) {
      SetThreadLastError(SystemError::MessageNotFound);
      return 0;
    }
    length = snprintf(out, size, "%s\r\n", description);
  }
  // snprintf returns the untruncated length: 26 characters into a size of 10 report 9.
  size_t written = static_cast<size_t>(length);
  return written < size ? written : size - 1;
}

ResourceHandle PosixSystemApi::FindResource(const char* name, const char* type) {
  if (name == nullptr || type == nullptr) {
    SetThreadLastError(HttpError::InvalidParameter);
    return 0;
  }
  uint32_t error = 0;
  const ProgramResource* resource = FindProgramResource(name, type, &error);
  if (resource == nullptr) {
    SetThreadLastError(error);
    return 0;
  }
  return reinterpret_cast<ResourceHandle>(resource);
}

ResourceHandle PosixSystemApi::LoadResource(ResourceHandle found) {
  if (found == 0) SetThreadLastError(HttpError::InvalidHandle);
  return found;
}

uint32_t PosixSystemApi::ResourceSize(ResourceHandle found) {
  if (found == 0) {
    SetThreadLastError(HttpError::InvalidHandle);
    return 0;
  }
  return reinterpret_cast<const ProgramResource*>(found)->Size;
}

const void* PosixSystemApi::LockResource(ResourceHandle loaded) {
  if (loaded == 0) {
    SetThreadLastError(HttpError::InvalidHandle);
    return nullptr;
  }
  return reinterpret_cast<const ProgramResource*>(loaded)->Data;
}

void PosixSystemApi::FreeResource(ResourceHandle) {}

void* PosixSystemApi::FindFunction(LibraryHandle library, const char* name) {
  // A null library fails like an unknown name.
  void* function = library == nullptr ? nullptr : static_cast<NotesLibrary*>(library)->Function(name);
  if (function == nullptr) SetThreadLastError(SystemError::ProcedureNotFound);
  return function;
}
