// A HttpApi that forwards every call to another one, counts the calls of
// each operation, and makes chosen calls fail: the k-th call of an
// operation (1-based), for a number of calls in a row or for good.
// A failing call sets the code as the last error of the given SystemApi and
// returns 0 or false without reaching the wrapped API; a failing CloseHandle
// is skipped, and a failing ExpectRequests leaves the wrapped client with no
// list, as its contract says a failed call does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/HttpApi.h"
#include "tests/support/FaultPlan.h"

class SystemApi;

enum class HttpOp : uint16_t {
  Open,
  CrackUrl,
  Connect,
  OpenRequest,
  AddRequestHeaders,
  SendRequest,
  ReceiveResponse,
  QueryStatusCode,
  QueryDataAvailable,
  ReadData,
  CloseHandle,
  ExpectRequests,
  Count,
};

const char* HttpOpName(HttpOp op);
// false when no operation has that name.
bool ParseHttpOp(const char* name, HttpOp* op);

class FaultInjectingHttpApi : public HttpApi {
 public:
  FaultInjectingHttpApi(HttpApi* inner, SystemApi* system);

  // Calls first to first + times - 1 of op fail with code; times 0: every call from first on.
  void FailCall(HttpOp op, uint32_t first, uint32_t code, uint32_t times = 1) {
    Plan_.Fail(static_cast<size_t>(op), first, code, times);
  }
  // The same by operation name; false for a name that is no operation.
  bool FailCall(const char* op, uint32_t first, uint32_t code, uint32_t times = 1);
  // Forgets every planned failure; the counts go on.
  void ClearFailures() { Plan_.Clear(); }
  uint32_t Calls(HttpOp op) const { return Plan_.Calls(static_cast<size_t>(op)); }
  // The count of every operation called at least once, by name.
  std::map<std::string, uint32_t> CallCounts() const;
  // The URLs of the last ExpectRequests call that named any and reached the wrapped API.
  const std::vector<std::string>& ExpectedUrls() const { return Expected_; }

  HttpHandle Open(const char* userAgent, uint32_t accessType) override;
  bool CrackUrl(const char* url, UrlPart part, char* out, size_t size) override;
  HttpHandle Connect(HttpHandle client, const char* host, uint16_t port) override;
  HttpHandle OpenRequest(HttpHandle connection, const char* verb, const char* path, uint32_t flags) override;
  bool AddRequestHeaders(HttpHandle request, const char* headers, uint32_t flags) override;
  bool SendRequest(HttpHandle request) override;
  bool ReceiveResponse(HttpHandle request) override;
  bool QueryStatusCode(HttpHandle request, uint32_t* code) override;
  bool QueryDataAvailable(HttpHandle request, uint32_t* available) override;
  bool ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t* read) override;
  void CloseHandle(HttpHandle handle) override;
  bool ExpectRequests(const char* const* urls, size_t count, const FetchAheadLimits& limits) override;

 private:
  HttpApi* Inner_;
  SystemApi* System_;
  FaultPlan Plan_;
  std::vector<std::string> Expected_;
};
