/*
 * Puts a fault plan in front of a wrapped HttpApi. The operations expanded at the end ask the plan
 * first, and a planned failure ends in a Failed helper that sets the last error. Other calls pass
 * through Recorder, which notes the expected URLs on the way.
 */
#include "tests/support/FaultInjectingHttpApi.h"

#include "platform/SystemApi.h"
#include "tests/support/ForwardingApis.h"

namespace {
const char* const OpNames[] = {HTTP_API_OPERATIONS(PLATFORM_NAME)};
}  // namespace

const char* HttpOpName(HttpOp op) { return OperationName(OpNames, op); }

bool ParseHttpOp(const char* name, HttpOp* op) { return ParseOperation(OpNames, name, op); }

class FaultInjectingHttpApi::Recorder final : public ForwardingHttpApi {
 public:
  using ForwardingHttpApi::ForwardingHttpApi;
  bool ExpectRequests(const char* const* urls, size_t count, const FetchAheadLimits& limits) override {
    // An empty list is still forwarded but leaves Expected alone, so the clearing call in
    // FailedExpect does not erase the URLs noted before.
    if (count > 0) {
      Expected.clear();
      for (size_t i = 0; i < count; ++i) Expected.push_back(urls[i] != nullptr ? urls[i] : "");
    }
    return Inner_->ExpectRequests(urls, count, limits);
  }
  std::vector<std::string> Expected;
};

FaultInjectingHttpApi::FaultInjectingHttpApi(HttpApi* inner, SystemApi* system)
    : FaultPlanOf(OpNames), Inner_(std::make_unique<Recorder>(inner)), System_(system) {}

FaultInjectingHttpApi::~FaultInjectingHttpApi() = default;

const std::vector<std::string>& FaultInjectingHttpApi::ExpectedUrls() const { return Inner_->Expected; }

template <class R>
R FaultInjectingHttpApi::FailedError(uint32_t fault) {
  System_->SetLastError(fault);
  return R{};
}

template <class R>
R FaultInjectingHttpApi::FailedExpect(uint32_t fault) {
  // Comes before SetLastError, so nothing the wrapped client does to the last error can replace
  // the planned code.
  Inner_->ExpectRequests(nullptr, 0, FetchAheadLimits{});
  System_->SetLastError(fault);
  return false;
}

#define FAULTING_OPERATION(...) FAULT_INJECTING_OPERATION(FaultInjectingHttpApi, HttpOp, __VA_ARGS__)
HTTP_API_OPERATIONS(FAULTING_OPERATION)
#undef FAULTING_OPERATION
