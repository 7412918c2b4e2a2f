// A synchronous HTTP client in the shape of the platform's call table: a
// client, a connection per host, a GET request per resource, then the body
// read in pieces. A call that fails returns 0 or false and leaves its error
// code as the last error of the SystemApi the client was given
// (SystemApi::LastError).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/PlatformOperations.h"

// A client, connection or request handle; 0 is none.
using HttpHandle = uintptr_t;

namespace HttpAccess {
constexpr uint32_t DefaultProxy = 0;  // the system's proxy settings
constexpr uint32_t NoProxy = 1;
}  // namespace HttpAccess

// Error codes left as the last error.
namespace HttpError {
constexpr uint32_t Timeout = 12002;
constexpr uint32_t InvalidUrl = 12005;
constexpr uint32_t UnrecognizedScheme = 12006;
constexpr uint32_t NameNotResolved = 12007;
constexpr uint32_t OperationCancelled = 12017;
constexpr uint32_t IncorrectHandleState = 12019;
constexpr uint32_t ConnectionError = 12030;
constexpr uint32_t CannotConnect = 12029;
constexpr uint32_t InvalidServerResponse = 12152;
constexpr uint32_t SecureFailure = 12175;
constexpr uint32_t HeaderNotFound = 12150;
constexpr uint32_t OutOfMemory = 8;
constexpr uint32_t InvalidParameter = 87;
constexpr uint32_t InvalidHandle = 6;
}  // namespace HttpError

enum class UrlPart { Scheme, Host, Port, Path };

// Request flags.
constexpr uint32_t HttpFlagEscapePercent = 0x00000004;
constexpr uint32_t HttpFlagSecure = 0x00800000;
// Header flag: add the header.
constexpr uint32_t HttpAddHeader = 0x20000000;

// The bounds of the downloads ahead that HttpApi::ExpectRequests allows.
struct FetchAheadLimits {
  uint32_t Requests = 16;                 // downloaded ahead of the requests, at most at once
  uint64_t HeldBytes = 64ull << 20;       // bodies held, in all
  uint64_t BodyBytes = 8ull << 20;        // one body; a larger one is left to its request
};

// The operations, once: X(failure, result, name, parameters, arguments),
// each with its contract. failure tells wrappers how to fail the call
// without reaching the implementation (platform/PlatformOperations.h).
#define HTTP_API_OPERATIONS(X)                                                                                         \
  X(Error, HttpHandle, Open, (const char* userAgent, uint32_t accessType), (userAgent, accessType))                    \
  /* One part of a URL into out: the scheme, the host, the port as digits */                                           \
  /* ("" when the URL names none), or the path with its query ("/" when empty). */                                     \
  X(Error, bool, CrackUrl, (const char* url, UrlPart part, char* out, size_t size), (url, part, out, size))            \
  X(Error, HttpHandle, Connect, (HttpHandle client, const char* host, uint16_t port), (client, host, port))            \
  X(Error, HttpHandle, OpenRequest, (HttpHandle connection, const char* verb, const char* path, uint32_t flags), (connection, verb, path, flags)) \
  /* headers holds one or more "Name: value" lines. */                                                                 \
  X(Error, bool, AddRequestHeaders, (HttpHandle request, const char* headers, uint32_t flags), (request, headers, flags)) \
  /* Sends the request; a rejected certificate or a refused connection fails here. */                                  \
  X(Error, bool, SendRequest, (HttpHandle request), (request))                                                         \
  X(Error, bool, ReceiveResponse, (HttpHandle request), (request))                                                     \
  X(Error, bool, QueryStatusCode, (HttpHandle request, uint32_t* code), (request, code))                               \
  /* How many body bytes can be read now without waiting for the network */                                            \
  /* (waiting for at least one first); 0 when the body has ended. */                                                   \
  X(Error, bool, QueryDataAvailable, (HttpHandle request, uint32_t* available), (request, available))                  \
  X(Error, bool, ReadData, (HttpHandle request, void* buffer, uint32_t toRead, uint32_t* read), (request, buffer, toRead, read)) \
  X(Void, void, CloseHandle, (HttpHandle handle), (handle))                                                            \
  /* The URLs that the coming GET requests will name, in order: the client may */                                      \
  /* download them ahead within limits and answer a request that matches one */                                        \
  /* exactly from what it holds, once; every call looks as it would without. */                                        \
  /* A new list replaces the last; none (count 0) ends every download ahead and */                                     \
  /* drops what is held, and cannot fail. False when the list cannot be taken: */                                      \
  /* the client then holds no list. */                                                                                 \
  X(Expect, bool, ExpectRequests, (const char* const* urls, size_t count, const FetchAheadLimits& limits), (urls, count, limits))

class HttpApi {
 public:
  virtual ~HttpApi() = default;
  HTTP_API_OPERATIONS(PLATFORM_PURE)
};
