#include "tests/support/FaultInjectingHttpApi.h"

#include <cstring>

#include "platform/SystemApi.h"

namespace {

const char* const OpNames[] = {
    "Open",        "CrackUrl",        "Connect",         "OpenRequest",        "AddRequestHeaders",
    "SendRequest", "ReceiveResponse", "QueryStatusCode", "QueryDataAvailable", "ReadData",
    "CloseHandle", "ExpectRequests",
};

static_assert(sizeof OpNames / sizeof OpNames[0] == static_cast<size_t>(HttpOp::Count));

}  // namespace

const char* HttpOpName(HttpOp op) { return OpNames[static_cast<size_t>(op)]; }

bool ParseHttpOp(const char* name, HttpOp* op) {
  for (size_t i = 0; i < static_cast<size_t>(HttpOp::Count); ++i) {
    if (std::strcmp(OpNames[i], name) == 0) {
      *op = static_cast<HttpOp>(i);
      return true;
    }
  }
  return false;
}

FaultInjectingHttpApi::FaultInjectingHttpApi(HttpApi* inner, SystemApi* system)
    : Inner_(inner), System_(system), Plan_(static_cast<size_t>(HttpOp::Count)) {}

bool FaultInjectingHttpApi::FailCall(const char* op, uint32_t first, uint32_t code, uint32_t times) {
  HttpOp parsed;
  if (!ParseHttpOp(op, &parsed)) return false;
  FailCall(parsed, first, code, times);
  return true;
}

std::map<std::string, uint32_t> FaultInjectingHttpApi::CallCounts() const {
  std::map<std::string, uint32_t> counts;
  for (size_t i = 0; i < static_cast<size_t>(HttpOp::Count); ++i) {
    if (Plan_.Calls(i) != 0) counts[OpNames[i]] = Plan_.Calls(i);
  }
  return counts;
}

HttpHandle FaultInjectingHttpApi::Open(const char* userAgent, uint32_t accessType) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::Open), &fault)) {
    System_->SetLastError(fault);
    return 0;
  }
  return Inner_->Open(userAgent, accessType);
}

bool FaultInjectingHttpApi::CrackUrl(const char* url, UrlPart part, char* out, size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::CrackUrl), &fault)) {
    System_->SetLastError(fault);
    return false;
  }
  return Inner_->CrackUrl(url, part, out, size);
}

HttpHandle FaultInjectingHttpApi::Connect(HttpHandle client, const char* host, uint16_t port) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::Connect), &fault)) {
    System_->SetLastError(fault);
    return 0;
  }
  return Inner_->Connect(client, host, port);
}

HttpHandle FaultInjectingHttpApi::OpenRequest(HttpHandle connection, const char* verb, const char* path,
                                              uint32_t flags) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::OpenRequest), &fault)) {
    System_->SetLastError(fault);
    return 0;
  }
  return Inner_->OpenRequest(connection, verb, path, flags);
}

bool FaultInjectingHttpApi::AddRequestHeaders(HttpHandle request, const char* headers, uint32_t flags) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::AddRequestHeaders), &fault)) {
    System_->SetLastError(fault);
    return false;
  }
  return Inner_->AddRequestHeaders(request, headers, flags);
}

bool FaultInjectingHttpApi::SendRequest(HttpHandle request) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::SendRequest), &fault)) {
    System_->SetLastError(fault);
    return false;
  }
  return Inner_->SendRequest(request);
}

bool FaultInjectingHttpApi::ReceiveResponse(HttpHandle request) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::ReceiveResponse), &fault)) {
    System_->SetLastError(fault);
    return false;
  }
  return Inner_->ReceiveResponse(request);
}

bool FaultInjectingHttpApi::QueryStatusCode(HttpHandle request, uint32_t* code) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::QueryStatusCode), &fault)) {
    System_->SetLastError(fault);
    return false;
  }
  return Inner_->QueryStatusCode(request, code);
}

bool FaultInjectingHttpApi::QueryDataAvailable(HttpHandle request, uint32_t* available) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::QueryDataAvailable), &fault)) {
    System_->SetLastError(fault);
    return false;
  }
  return Inner_->QueryDataAvailable(request, available);
}

bool FaultInjectingHttpApi::ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t* read) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::ReadData), &fault)) {
    System_->SetLastError(fault);
    return false;
  }
  return Inner_->ReadData(request, buffer, toRead, read);
}

void FaultInjectingHttpApi::CloseHandle(HttpHandle handle) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::CloseHandle), &fault)) {
    return;
  }
  Inner_->CloseHandle(handle);
}

bool FaultInjectingHttpApi::ExpectRequests(const char* const* urls, size_t count, const FetchAheadLimits& limits) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(HttpOp::ExpectRequests), &fault)) {
    Inner_->ExpectRequests(nullptr, 0, limits);
    System_->SetLastError(fault);
    return false;
  }
  if (count > 0) {
    Expected_.clear();
    for (size_t i = 0; i < count; ++i) Expected_.push_back(urls[i] != nullptr ? urls[i] : "");
  }
  return Inner_->ExpectRequests(urls, count, limits);
}
