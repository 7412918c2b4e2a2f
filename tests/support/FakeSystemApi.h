// A SystemApi for tests: a clock that only Sleep moves, a settable last
// error, message texts from a table, no resources, and library functions
// that the test registers by name (or, with ProgramFunctions, those of the
// NotesLibrary that the engine's load gave).
#pragma once

#include <map>
#include <string>

#include "platform/SystemApi.h"

class FakeSystemApi : public SystemApi {
 public:
  int64_t Now = 1000;
  int SleepCount = 0;
  uint32_t Error = 0;
  std::map<uint32_t, std::string> Messages;
  std::map<std::string, void*> Functions;
  bool ProgramFunctions = false;

  int64_t MonotonicMilliseconds() override { return Now; }
  void Sleep(uint32_t milliseconds) override {
    ++SleepCount;
    Now += milliseconds;
  }
  uint32_t LastError() override { return Error; }
  void SetLastError(uint32_t code) override { Error = code; }
  // The table's text; without one the last error becomes 317 (no such message).
  size_t MessageText(uint32_t code, char* out, size_t size) override;
  ResourceHandle FindResource(const char*, const char*) override;
  ResourceHandle LoadResource(ResourceHandle) override;
  uint32_t ResourceSize(ResourceHandle) override { return 0; }
  const void* LockResource(ResourceHandle) override { return nullptr; }
  void FreeResource(ResourceHandle) override {}
  void* FindFunction(LibraryHandle library, const char* name) override;
};
