// An HttpApi that answers every request from a script instead of the
// network: one status code, one body handed out in pieces of the script's
// sizes, and optionally one call that fails. It checks the caller's use of
// handles as it goes and aborts on a misuse (a call on a handle that is not
// open, a handle closed twice, a read past what it said was available), so
// that a fuzz run stops there. ExpectRequests takes any list and downloads
// nothing: every request is answered from the script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/HttpApi.h"

class SystemApi;

// The operations a script can make fail, in call order. The inputs of the
// corpus name them by these numbers, so the order stays.
enum class FuzzHttpFailure : uint8_t {
  None,
  Open,
  Connect,
  OpenRequest,
  AddRequestHeaders,
  SendRequest,
  ReceiveResponse,
  QueryStatusCode,
  QueryDataAvailable,
  ReadData,
  Count,
};

struct FuzzHttpScript {
  uint32_t StatusCode = 200;
  const uint8_t* Body = nullptr;
  size_t BodySize = 0;
  // Seed and bound of the sizes the body becomes available in.
  uint32_t PieceSeed = 1;
  uint32_t LargestPiece = 4096;
  FuzzHttpFailure Failure = FuzzHttpFailure::None;
  // Which call of the failing operation fails (1-based), and the error code.
  uint32_t FailingCall = 1;
  uint32_t FailureCode = HttpError::ConnectionError;
};

class FuzzHttpApi : public HttpApi {
 public:
  explicit FuzzHttpApi(SystemApi* system) : System_(system) {}

  // Starts a new script; every handle of the last one must have been closed.
  void Play(const FuzzHttpScript& script);
  // Aborts when a handle is still open (the client aside when keepClient).
  void CheckAllClosed(bool keepClient) const;
  // Whether the script's failing call has been made.
  bool FailureMade() const { return FailureMade_; }

  HTTP_API_OPERATIONS(PLATFORM_OVERRIDE)

 private:
  enum class Kind { Client, Connection, Request };
  struct RequestState {
    size_t Offset = 0;
    uint32_t Available = 0;  // of the current piece, not yet read
    bool Sent = false;
    bool Received = false;
  };

  // False (with the script's error as the last error) when this call of op is the failing one.
  bool Passes(FuzzHttpFailure op);
  void Expect(HttpHandle handle, Kind kind) const;
  HttpHandle Add(Kind kind);

  SystemApi* System_;
  FuzzHttpScript Script_;
  PieceSizes Pieces_{1, 1};
  uint32_t Calls_[static_cast<size_t>(FuzzHttpFailure::Count)] = {};
  std::map<HttpHandle, Kind> Open_;
  std::map<HttpHandle, RequestState> Requests_;
  HttpHandle Next_ = 0x100;
  bool FailureMade_ = false;
};
