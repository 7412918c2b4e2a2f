/*
 * Plays an HTTP client from a script, without a network, and aborts the process when the calling
 * code misuses a handle. A client leads to a connection, a connection to a request, and a request
 * must be sent and its response received before status or data are asked for. The scripted calls
 * check their arguments first, then let the script decide whether they fail, and only then change
 * state. Open_ holds the kind of each open handle, Requests_ the progress of each request.
 */
#include "fuzz/FuzzHttpApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SystemApi.h"
#include "platform/posix/CurlUrl.h"

namespace {

[[noreturn]] void Misuse(const char* what, HttpHandle handle) {
  std::fprintf(stderr, "FuzzHttpApi: %s (handle %lu)\n", what, static_cast<unsigned long>(handle));
  std::abort();
}

}  // namespace

// Restarts the call counts and piece sizes for a new script but leaves open handles alone, so a
// client kept from an earlier script stays usable.
void FuzzHttpApi::Play(const FuzzHttpScript& script) {
  Script_ = script;
  Pieces_ = PieceSizes(script.PieceSeed, script.LargestPiece);
  for (uint32_t& count : Calls_) count = 0;
  FailureMade_ = false;
}

void FuzzHttpApi::CheckAllClosed(bool keepClient) const {
  for (const auto& [handle, kind] : Open_)
    if (!(keepClient && kind == Kind::Client)) Misuse("a handle was left open", handle);
}

// Counts the calls of each operation from 1 and fails the one the script names: with SendRequest
// and FailingCall 2, the first send passes, the second fails and the third passes. The scripted
// code becomes the last error for the caller to read.
bool FuzzHttpApi::Passes(FuzzHttpFailure op) {
  uint32_t call = ++Calls_[static_cast<size_t>(op)];
  if (op != Script_.Failure || call != Script_.FailingCall) return true;
  System_->SetLastError(Script_.FailureCode);
  FailureMade_ = true;
  return false;
}

void FuzzHttpApi::Expect(HttpHandle handle, Kind kind) const {
  auto found = Open_.find(handle);
  if (found == Open_.end() || found->second != kind) Misuse("a call on a handle that is not open", handle);
}

HttpHandle FuzzHttpApi::Add(Kind kind) {
  // Numbers only rise, so a handle used after its close is not mistaken for a newer one.
  HttpHandle handle = Next_++;
  Open_[handle] = kind;
  if (kind == Kind::Request) Requests_[handle] = RequestState{};
  return handle;
}

HttpHandle FuzzHttpApi::Open(const char* userAgent, uint32_t) {
  if (userAgent == nullptr) Misuse("no user agent", 0);
  // Passes comes before Add, so a scripted failure leaves no handle to close.
  return Passes(FuzzHttpFailure::Open) ? Add(Kind::Client) : 0;
}

bool FuzzHttpApi::CrackUrl(const char* url, UrlPart part, char* out, size_t size) {
  // The script has no part here: the URL is really parsed, and a nonzero result is the error code.
  uint32_t error = CrackUrlPart(url, part, out, size);
  if (error == 0) return true;
  System_->SetLastError(error);
  return false;
}

HttpHandle FuzzHttpApi::Connect(HttpHandle client, const char* host, uint16_t port) {
  Expect(client, Kind::Client);
  if (host == nullptr || port == 0) Misuse("a connection without host or port", client);
  return Passes(FuzzHttpFailure::Connect) ? Add(Kind::Connection) : 0;
}

HttpHandle FuzzHttpApi::OpenRequest(HttpHandle connection, const char* verb, const char* path, uint32_t) {
  Expect(connection, Kind::Connection);
  if (verb == nullptr || path == nullptr) Misuse("a request without verb or path", connection);
  return Passes(FuzzHttpFailure::OpenRequest) ? Add(Kind::Request) : 0;
}

bool FuzzHttpApi::AddRequestHeaders(HttpHandle request, const char* headers, uint32_t) {
  Expect(request, Kind::Request);
  if (headers == nullptr) Misuse("no headers", request);
  return Passes(FuzzHttpFailure::AddRequestHeaders);
}

bool FuzzHttpApi::SendRequest(HttpHandle request) {
  Expect(request, Kind::Request);
  if (!Passes(FuzzHttpFailure::SendRequest)) return false;
  Requests_[request].Sent = true;
  return true;
}

bool FuzzHttpApi::ReceiveResponse(HttpHandle request) {
  Expect(request, Kind::Request);
  if (!Requests_[request].Sent) Misuse("a response awaited before the request was sent", request);
  if (!Passes(FuzzHttpFailure::ReceiveResponse)) return false;
  Requests_[request].Received = true;
  return true;
}

bool FuzzHttpApi::QueryStatusCode(HttpHandle request, uint32_t* code) {
  Expect(request, Kind::Request);
  if (!Requests_[request].Received) Misuse("a status asked before the response", request);
  if (!Passes(FuzzHttpFailure::QueryStatusCode)) return false;
  *code = Script_.StatusCode;
  return true;
}

bool FuzzHttpApi::QueryDataAvailable(HttpHandle request, uint32_t* available) {
  Expect(request, Kind::Request);
  RequestState& state = Requests_[request];
  if (!state.Received) Misuse("data asked for before the response", request);
  if (!Passes(FuzzHttpFailure::QueryDataAvailable)) return false;
  // A new piece is announced only once the last is read out, so asking twice gives the same
  // number. A body of 10 bytes in pieces of 4 is announced as 4, 4, 2, then 0 for the end.
  if (state.Available == 0 && state.Offset < Script_.BodySize) {
    size_t rest = Script_.BodySize - state.Offset;
    size_t piece = Pieces_.Next();
    state.Available = static_cast<uint32_t>(piece < rest ? piece : rest);
  }
  *available = state.Available;
  return true;
}

bool FuzzHttpApi::ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t* read) {
  Expect(request, Kind::Request);
  RequestState& state = Requests_[request];
  if (!state.Received) Misuse("data read before the response", request);
  if (buffer == nullptr || read == nullptr) Misuse("a read without a buffer", request);
  if (!Passes(FuzzHttpFailure::ReadData)) return false;
  // Like the platform's client, a read never waits for more than it said was there.
  uint32_t count = toRead < state.Available ? toRead : state.Available;
  if (count > 0) std::memcpy(buffer, Script_.Body + state.Offset, count);
  state.Offset += count;
  state.Available -= count;
  *read = count;
  return true;
}

// Closing a client or connection does not close what was opened from it; each handle needs its own
// close, and a second close aborts.
void FuzzHttpApi::CloseHandle(HttpHandle handle) {
  auto found = Open_.find(handle);
  if (found == Open_.end()) Misuse("a handle closed that is not open", handle);
  Open_.erase(found);
  Requests_.erase(handle);
}

// Only checks that the URLs are there; nothing is fetched or remembered.
bool FuzzHttpApi::ExpectRequests(const char* const* urls, size_t count, const FetchAheadLimits&) {
  for (size_t i = 0; i < count; ++i)
    if (urls == nullptr || urls[i] == nullptr) Misuse("an expected URL that is not there", 0);
  return true;
}
