// A SystemApi that forwards every call to another one, counts the calls of
// each operation, and makes chosen calls fail: the k-th call of an
// operation (1-based), for a number of calls in a row or for good.
// A failing call sets the code as the last error and returns 0 (nullptr)
// without reaching the wrapped API; a failing LastError returns the code;
// a failing void call is skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/SystemApi.h"
#include "tests/support/FaultPlan.h"

enum class SystemOp : uint16_t {
  MonotonicMilliseconds,
  Sleep,
  LastError,
  SetLastError,
  MessageText,
  FindResource,
  LoadResource,
  ResourceSize,
  LockResource,
  FreeResource,
  FindFunction,
  Count,
};

const char* SystemOpName(SystemOp op);
// false when no operation has that name.
bool ParseSystemOp(const char* name, SystemOp* op);

class FaultInjectingSystemApi : public SystemApi {
 public:
  FaultInjectingSystemApi(SystemApi* inner);

  // Calls first to first + times - 1 of op fail with code; times 0: every call from first on.
  void FailCall(SystemOp op, uint32_t first, uint32_t code, uint32_t times = 1) {
    Plan_.Fail(static_cast<size_t>(op), first, code, times);
  }
  // The same by operation name; false for a name that is no operation.
  bool FailCall(const char* op, uint32_t first, uint32_t code, uint32_t times = 1);
  // Forgets every planned failure; the counts go on.
  void ClearFailures() { Plan_.Clear(); }
  uint32_t Calls(SystemOp op) const { return Plan_.Calls(static_cast<size_t>(op)); }
  // The count of every operation called at least once, by name.
  std::map<std::string, uint32_t> CallCounts() const;

  int64_t MonotonicMilliseconds() override;
  void Sleep(uint32_t milliseconds) override;
  uint32_t LastError() override;
  void SetLastError(uint32_t code) override;
  size_t MessageText(uint32_t code, char* out, size_t size) override;
  ResourceHandle FindResource(const char* name, const char* type) override;
  ResourceHandle LoadResource(ResourceHandle found) override;
  uint32_t ResourceSize(ResourceHandle found) override;
  const void* LockResource(ResourceHandle loaded) override;
  void FreeResource(ResourceHandle loaded) override;
  void* FindFunction(LibraryHandle library, const char* name) override;

 private:
  SystemApi* Inner_;
  FaultPlan Plan_;
};
