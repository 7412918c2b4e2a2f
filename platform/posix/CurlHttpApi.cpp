/*
 * Serves GET requests through libcurl behind numbered handles at three levels: a client is opened,
 * a connection made from it, and a request from that, all kept in one map. Settings are copied
 * down from level to level, while the connection pool is shared. A request has to be sent and then
 * received before its status or body can be read, and two flags on it enforce that order. Sending
 * decides once whether the answer comes from a response fetched ahead or from the request's own
 * transfer. Failures leave their code as the last error.
 */
#include "platform/posix/CurlHttpApi.h"

#include <curl/curl.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/posix/CurlTransfer.h"
#include "platform/posix/CurlUrl.h"
#include "platform/posix/FetchAheadWindow.h"
#include "platform/SystemApi.h"

namespace {
// Kept in each object so that Find can refuse a live handle of the wrong level just as it refuses
// an unknown number.
enum HandleKind { ClientKind, ConnectionKind, RequestKind };
}  // namespace

// One struct serves all three levels, so which fields are filled depends on Kind. A request leaves
// UserAgent, Host, Port and Pool at their defaults, because its values live in the transfer
// settings.
struct CurlHttpApi::HttpObject {
  int Kind = ClientKind;
  std::string UserAgent;
  bool NoProxy = false;
  std::string Host;
  uint16_t Port = 0;
  std::shared_ptr<CurlConnectionPool> Pool;
  std::unique_ptr<CurlTransfer> Transfer;
  RequestShape Shape;
  // The response downloaded ahead that answers this request, when there is one.
  std::unique_ptr<HeldResponse> Held;
  // Marks the attempt, not its success: a request whose send failed cannot be sent again or given
  // more headers.
  bool Sent = false;
  bool Received = false;
};

CurlHttpApi::CurlHttpApi(SystemApi& system) : CurlHttpApi(system, HttpTimeoutsFromEnvironment()) {}

CurlHttpApi::CurlHttpApi(SystemApi& system, const HttpTimeouts& timeouts, const std::string& trustedCertificates)
    : System_(system),
      Timeouts_(timeouts), TrustedCertificates_(trustedCertificates), Window_(std::make_unique<FetchAheadWindow>()) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlHttpApi::~CurlHttpApi() {
  // The order matters: libcurl handles still held by the window or by open requests must be
  // cleaned up before curl_global_cleanup, and members would otherwise be destroyed only after
  // this body.
  Window_.reset();
  Handles_.clear();
  curl_global_cleanup();
}

// Returns false so that callers can write "succeeded || Fail(error)", which touches the last error
// only on failure.
bool CurlHttpApi::Fail(uint32_t code) {
  System_.SetLastError(code);
  return false;
}

HttpHandle CurlHttpApi::AddHandle(std::unique_ptr<HttpObject> object) {
  HttpHandle handle = NextHandle_++;
  Handles_.emplace(handle, std::move(object));
  return handle;
}

// The pointer stays owned by the map and is valid until CloseHandle erases the handle.
CurlHttpApi::HttpObject* CurlHttpApi::Find(HttpHandle handle, int kind) {
  auto found = Handles_.find(handle);
  if (found == Handles_.end() || found->second->Kind != kind) {
    System_.SetLastError(HttpError::InvalidHandle);
    return nullptr;
  }
  return found->second.get();
}

HttpHandle CurlHttpApi::Open(const char* userAgent, uint32_t accessType) {
  if (accessType != HttpAccess::DefaultProxy && accessType != HttpAccess::NoProxy) {
    System_.SetLastError(HttpError::InvalidParameter);
    return 0;
  }
  auto client = std::make_unique<HttpObject>();
  client->Kind = ClientKind;
  client->UserAgent = userAgent != nullptr ? userAgent : "";
  client->NoProxy = accessType == HttpAccess::NoProxy;
  client->Pool = std::make_shared<CurlConnectionPool>();
  return AddHandle(std::move(client));
}

bool CurlHttpApi::CrackUrl(const char* url, UrlPart part, char* out, size_t size) {
  uint32_t error = Cracker_.Part(url, part, out, size);
  return error == 0 || Fail(error);
}

HttpHandle CurlHttpApi::Connect(HttpHandle client, const char* host, uint16_t port) {
  HttpObject* owner = Find(client, ClientKind);
  if (owner == nullptr) return 0;
  if (host == nullptr || *host == '\0' || port == 0) {
    System_.SetLastError(HttpError::InvalidParameter);
    return 0;
  }
  auto connection = std::make_unique<HttpObject>();
  connection->Kind = ConnectionKind;
  // Copies, and a share in the pool, let the connection go on working after the client handle is
  // closed.
  connection->UserAgent = owner->UserAgent;
  connection->NoProxy = owner->NoProxy;
  connection->Pool = owner->Pool;
  connection->Host = host;
  connection->Port = port;
  return AddHandle(std::move(connection));
}

HttpHandle CurlHttpApi::OpenRequest(HttpHandle connection, const char* verb, const char* path, uint32_t flags) {
  HttpObject* owner = Find(connection, ConnectionKind);
  if (owner == nullptr) return 0;
  // The comparison is case-sensitive, so "get" is refused too. An empty path passes this check, a
  // null one does not.
  if (verb == nullptr || strcmp(verb, "GET") != 0 || path == nullptr) {
    System_.SetLastError(HttpError::InvalidParameter);
    return 0;
  }
  TransferSettings settings;
  settings.Url = RequestUrl(owner->Host, owner->Port, path, flags);
  settings.UserAgent = owner->UserAgent;
  settings.NoProxy = owner->NoProxy;
  settings.Timeouts = Timeouts_;
  settings.TrustedCertificates = TrustedCertificates_;
  settings.Pool = owner->Pool;
  auto request = std::make_unique<HttpObject>();
  request->Kind = RequestKind;
  request->Transfer = std::make_unique<CurlTransfer>(settings);
  request->Shape.Settings = settings;
  return AddHandle(std::move(request));
}

bool CurlHttpApi::AddRequestHeaders(HttpHandle request, const char* headers, uint32_t) {
  HttpObject* object = Find(request, RequestKind);
  if (object == nullptr) return false;
  if (headers == nullptr) return Fail(HttpError::InvalidParameter);
  if (object->Sent) return Fail(HttpError::IncorrectHandleState);
  // Splits at runs of CR and LF: "A: 1\r\nB: 2\r\n" yields a header of 4 characters, skips 2,
  // yields another 4, skips 2 and stops. Blank lines therefore add nothing.
  const char* line = headers;
  while (*line != '\0') {
    size_t length = strcspn(line, "\r\n");
    if (length > 0) {
      std::string header(line, length);
      if (!object->Transfer->AddHeader(header)) return Fail(HttpError::OutOfMemory);
      // Recorded only once the transfer has accepted it, so the shape used for matching lists the
      // same headers. If a later line fails, the earlier ones stay added.
      object->Shape.Headers.push_back(std::move(header));
    }
    line += length;
    line += strspn(line, "\r\n");
  }
  return true;
}

bool CurlHttpApi::SendRequest(HttpHandle request) {
  HttpObject* object = Find(request, RequestKind);
  if (object == nullptr) return false;
  if (object->Sent) return Fail(HttpError::IncorrectHandleState);
  object->Sent = true;
  // When the window hands over a response for this shape, the request's own transfer is never
  // started, and the later calls read from Held instead.
  object->Held = Window_->Claim(object->Shape);
  if (object->Held) return true;
  uint32_t error = 0;
  return object->Transfer->Send(&error) || Fail(error);
}

bool CurlHttpApi::ReceiveResponse(HttpHandle request) {
  HttpObject* object = Find(request, RequestKind);
  if (object == nullptr) return false;
  if (!object->Sent) return Fail(HttpError::IncorrectHandleState);
  uint32_t error = 0;
  if (!object->Held && !object->Transfer->ReceiveHeaders(&error)) return Fail(error);
  object->Received = true;
  return true;
}

bool CurlHttpApi::QueryStatusCode(HttpHandle request, uint32_t* code) {
  HttpObject* object = Find(request, RequestKind);
  if (object == nullptr) return false;
  if (code == nullptr) return Fail(HttpError::InvalidParameter);
  // Asking for the status too early reports a missing header, whereas the data calls report a
  // wrong handle state.
  if (!object->Received) return Fail(HttpError::HeaderNotFound);
  *code = object->Held ? object->Held->Status() : object->Transfer->StatusCode();
  return true;
}

bool CurlHttpApi::QueryDataAvailable(HttpHandle request, uint32_t* available) {
  HttpObject* object = Find(request, RequestKind);
  if (object == nullptr) return false;
  if (available == nullptr) return Fail(HttpError::InvalidParameter);
  if (!object->Received) return Fail(HttpError::IncorrectHandleState);
  if (object->Held) {
    *available = object->Held->Available();
    return true;
  }
  uint32_t error = 0;
  return object->Transfer->WaitForData(available, &error) || Fail(error);
}

bool CurlHttpApi::ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t* read) {
  HttpObject* object = Find(request, RequestKind);
  if (object == nullptr) return false;
  // A null buffer is accepted only when nothing is to be read.
  if (read == nullptr || (buffer == nullptr && toRead > 0)) return Fail(HttpError::InvalidParameter);
  if (!object->Received) return Fail(HttpError::IncorrectHandleState);
  if (object->Held) {
    *read = object->Held->Read(buffer, toRead);
    return true;
  }
  uint32_t error = 0;
  return object->Transfer->Read(buffer, toRead, read, &error) || Fail(error);
}

// Erasing an unknown handle does nothing and sets no error. Connections and requests made from a
// closed handle stay open.
void CurlHttpApi::CloseHandle(HttpHandle handle) { Handles_.erase(handle); }

bool CurlHttpApi::ExpectRequests(const char* const* urls, size_t count, const FetchAheadLimits& limits) {
  // A null array with a count of 0 is valid and passes on an empty list. The failure paths here
  // end the window's current list first, so that a refused call does not leave an earlier one in
  // force.
  if (count > 0 && urls == nullptr) {
    Window_->End();
    return Fail(HttpError::InvalidParameter);
  }
  try {
    UrlList requests;
    std::string url;
    for (size_t i = 0; i < count; ++i) {
      // A URL the loader would not request over HTTP is never asked for.
      if (urls[i] != nullptr && LoaderRequestUrl(urls[i], &url)) requests.Add(url);
    }
    return Window_->Expect(std::move(requests), limits) || Fail(HttpError::OutOfMemory);
  } catch (const std::bad_alloc&) {
    Window_->End();
    return Fail(HttpError::OutOfMemory);
  }
}
