// A SystemApi that forwards every call to another one, counts the calls of
// each operation, and makes chosen calls fail: the k-th call of an
// operation (1-based), for a number of calls in a row or for good.
// A failing call sets the code as the last error and returns 0 (nullptr)
// without reaching the wrapped API; a failing LastError returns the code;
// a failing void call is skipped.
#pragma once

#include <cstdint>

#include "platform/SystemApi.h"
#include "tests/support/FaultPlan.h"

enum class SystemOp : uint16_t { SYSTEM_API_OPERATIONS(PLATFORM_ENUMERATOR) Count };

const char* SystemOpName(SystemOp op);
// false when no operation has that name.
bool ParseSystemOp(const char* name, SystemOp* op);

class FaultInjectingSystemApi : public SystemApi, public FaultPlanOf<SystemOp> {
 public:
  FaultInjectingSystemApi(SystemApi* inner);

  SYSTEM_API_OPERATIONS(PLATFORM_OVERRIDE)

 private:
  // What a failing call gives, by the failure of its operation.
  template <class R>
  R FailedError(uint32_t fault) {
    Inner_->SetLastError(fault);
    return R{};
  }
  template <class R>
  R FailedCode(uint32_t fault) {
    return fault;
  }
  template <class R>
  R FailedVoid(uint32_t) {}

  SystemApi* Inner_;
};
