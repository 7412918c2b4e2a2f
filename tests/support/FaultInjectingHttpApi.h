// A HttpApi that forwards every call to another one, counts the calls of
// each operation, and makes chosen calls fail: the k-th call of an
// operation (1-based), for a number of calls in a row or for good.
// A failing call sets the code as the last error of the given SystemApi and
// returns 0 or false without reaching the wrapped API; a failing CloseHandle
// is skipped, and a failing ExpectRequests leaves the wrapped client with no
// list, as its contract says a failed call does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/HttpApi.h"
#include "tests/support/FaultPlan.h"

class SystemApi;

enum class HttpOp : uint16_t { HTTP_API_OPERATIONS(PLATFORM_ENUMERATOR) Count };

const char* HttpOpName(HttpOp op);
// false when no operation has that name.
bool ParseHttpOp(const char* name, HttpOp* op);

class FaultInjectingHttpApi : public HttpApi, public FaultPlanOf<HttpOp> {
 public:
  FaultInjectingHttpApi(HttpApi* inner, SystemApi* system);

  ~FaultInjectingHttpApi() override;

  // The URLs of the last ExpectRequests call that named any and reached the wrapped API.
  const std::vector<std::string>& ExpectedUrls() const;

  HTTP_API_OPERATIONS(PLATFORM_OVERRIDE)

 private:
  // What a failing call gives, by the failure of its operation.
  template <class R>
  R FailedError(uint32_t fault);
  template <class R>
  R FailedExpect(uint32_t fault);
  template <class R>
  R FailedVoid(uint32_t) {}
  class Recorder;
  // The wrapped client behind what notes the expected URLs.
  std::unique_ptr<Recorder> Inner_;
  SystemApi* System_;
};
