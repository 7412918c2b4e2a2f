// KVResourceLoader::ReadHttp: the client, the connection, the request, then
// the body in the caller's pieces, with the overflow cache and the re-drive
// through the proxy settings.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/HttpApi.h"
#include "platform/NotesApi.h"
#include "platform/SystemApi.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "resource/ResourceReaders.h"
#include "resource/SourceText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "runtime/StatusText.h"

namespace {

constexpr const char* UserAgent = "KV Resource Loader 2.0";
constexpr const char* KeepAliveHeader = "Keep-Alive: close";
constexpr size_t UrlPartSize = 256;

// A name that does not resolve or a refused connection may be the mark of a
// network that needs its proxy. A time-out is not: trying again would only
// wait as long once more.
bool Redrivable(uint32_t code) { return code == HttpError::NameNotResolved || code == HttpError::CannotConnect; }

// The port the URL names, or the scheme's own; 0 when the URL's is no port.
uint16_t PortOf(const char* portText, bool secure) {
  // A URL that names no port gives an empty text: "" with https gives 443, without it 80.
  if (portText[0] == '\0') return secure ? 443 : 80;
  char* end = nullptr;
  unsigned long port = strtoul(portText, &end, 10);
  // The whole text has to be a number in range: "8080" gives 8080, while "80x" stops at the x and
  // "70000" is too large, so both give 0, which OpenConnection reports as an invalid URL.
  return *end == '\0' && port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

}  // namespace

// Takes the code as an argument instead of asking for the last error itself: the callers log their
// own message first, and a call made on the way may replace the thread's last error.
void KVResourceLoader::LogSavedError(uint32_t code) {
  char line[512];
  FormatPlatformError(Environment_, code, line);
  Environment_->LogMessage(line, 0);
}

// Returns the 0 that also marks the end of the body, so ReadFailed is what tells a broken read
// from a finished one.
uint32_t KVResourceLoader::FailRead(KVResource* resource) {
  resource->CloseHttp();
  resource->ReadFailed = 1;
  return 0;
}

// The client belongs to the loader and outlives a single resource. The configuration moves on just
// when a client is really opened: None becomes Direct, and anything else becomes ProxySettings.
// ReadHttp relies on this: closing the client and calling again is how it gets from the direct
// attempt to the proxy one.
int KVResourceLoader::OpenClient(KVResource* resource) {
  if (Client_ != 0) return 1;
  resource->ConnectionConfiguration =
      resource->ConnectionConfiguration == ConnectionConfig::None ? ConnectionConfig::Direct
                                                                  : ConnectionConfig::ProxySettings;
  uint32_t access =
      resource->ConnectionConfiguration == ConnectionConfig::Direct ? HttpAccess::NoProxy : HttpAccess::DefaultProxy;
  Client_ = Environment_->Http().Open(UserAgent, access);
  if (Client_ == 0) {
    // Read before anything is logged, so that the code is still the one Open left; the other
    // failure paths keep the same order.
    uint32_t code = Environment_->System().LastError();
    LogMessageF(Environment_, 0, "KVR7014E: Unable to initialise the WinHTTP component.");
    LogSavedError(code);
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Resource, "KVR7016T: The WinHTTP component has been initialised in config: %i.",
            static_cast<int>(resource->ConnectionConfiguration));
  return 1;
}

// Returns at once when the resource already has its connection, as it does on the second and later
// reads of a body. A failure here is final for the read: ReadHttp re-drives failures of
// OpenRequest alone.
int KVResourceLoader::OpenConnection(KVResource* resource) {
  if (resource->Connection != 0) return 1;
  HttpApi& http = Environment_->Http();
  char host[UrlPartSize];
  char scheme[UrlPartSize];
  char portText[UrlPartSize];
  // The chain stops at the first part that fails, so the last error read below belongs to that
  // part.
  bool cracked = http.CrackUrl(resource->Url, UrlPart::Host, host, sizeof host) &&
                 http.CrackUrl(resource->Url, UrlPart::Scheme, scheme, sizeof scheme) &&
                 http.CrackUrl(resource->Url, UrlPart::Port, portText, sizeof portText);
  uint16_t port = cracked ? PortOf(portText, strcasecmp(scheme, "https") == 0) : 0;
  if (port == 0) {
    // When the parts were cracked but the port is unusable, no platform call has failed and the
    // last error would be a stale one, so the code is supplied here.
    uint32_t code = cracked ? HttpError::InvalidUrl : Environment_->System().LastError();
    // The URL may carry a password, so the log gets a masked copy.
    char shown[SourceTextLimit + 1];
    MaskSourcePassword(resource->Url, shown, sizeof shown);
    LogMessageF(Environment_, 0, "KVR7015E: Unable to crack the requested URL: %s.", shown);
    LogSavedError(code);
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Resource, "KVR0017T: Attempting connection to host: %s.", host);
  resource->Connection = http.Connect(Client_, host, port);
  if (resource->Connection == 0) {
    uint32_t code = Environment_->System().LastError();
    LogMessageF(Environment_, 0, "KVR7018E: Unable to make the http connection to host: %s.", host);
    LogSavedError(code);
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Resource, "KVR0019T: Successfully configured connection to host: %s.", host);
  return 1;
}

// Opens and sends the request and checks its status, once per body: later reads find Request set
// and return 1. *redriveError is written when adding the header or sending fails. The other
// failures leave the 0 that ReadHttp put there, which Redrivable does not accept, so they end the
// read. Every failure closes the HTTP handles before returning.
int KVResourceLoader::OpenRequest(KVResource* resource, uint32_t* redriveError) {
  if (resource->Request != 0) return 1;
  HttpApi& http = Environment_->Http();
  SystemApi& system = Environment_->System();
  char path[UrlPartSize];
  char scheme[UrlPartSize];
  if (!http.CrackUrl(resource->Url, UrlPart::Path, path, sizeof path) ||
      !http.CrackUrl(resource->Url, UrlPart::Scheme, scheme, sizeof scheme)) {
    uint32_t code = system.LastError();
    char shown[SourceTextLimit + 1];
    MaskSourcePassword(resource->Url, shown, sizeof shown);
    LogMessageF(Environment_, 0, "KVR7020E: Unable to crack the requested URL: %s.", shown);
    LogSavedError(code);
    resource->CloseHttp();
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Resource, "KVR7021T: Attempting request for resource: %s from host.", path);
  // The scheme is compared without regard to case, as in OpenConnection, so that the secure flag
  // and the default port agree.
  uint32_t flags = HttpFlagEscapePercent | (strcasecmp(scheme, "https") == 0 ? HttpFlagSecure : 0);
  resource->Request = http.OpenRequest(resource->Connection, "GET", path, flags);
  if (resource->Request == 0) {
    uint32_t code = system.LastError();
    LogMessageF(Environment_, 0, "KVR7022E: Unable to open the http request for: %s.", path);
    LogSavedError(code);
    resource->CloseHttp();
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Resource, "KVR7024T: Successfully opened the request for: %s.", path);

  if (!http.AddRequestHeaders(resource->Request, KeepAliveHeader, HttpAddHeader)) {
    *redriveError = system.LastError();
    LogMessageF(Environment_, 0, "KVR7059E: Unable to add a http header to the http request for: %s.", path);
    LogSavedError(*redriveError);
    resource->CloseHttp();
    return 0;
  }
  // The order is fixed: headers before the send, then the response, and the status once the
  // response is there. A name that does not resolve or a refused connection shows up at the send,
  // which is why its code is handed back for the re-drive.
  if (!http.SendRequest(resource->Request)) {
    *redriveError = system.LastError();
    LogMessageF(Environment_, 0, "KVR7023E: Unable to send the http request for: %s.", path);
    LogSavedError(*redriveError);
    resource->CloseHttp();
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Resource, "KVR7025T: Successfully sent the request for: %s.", path);
  if (!http.ReceiveResponse(resource->Request)) {
    uint32_t code = system.LastError();
    LogMessageF(Environment_, 0, "KVR7026E: Unable to get a response to the http request for: %s.", path);
    LogSavedError(code);
    resource->CloseHttp();
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Resource, "KVR7027T: A response has been detected for the request for: %s.",
            path);
  uint32_t status = 0;
  if (!http.QueryStatusCode(resource->Request, &status)) {
    uint32_t code = system.LastError();
    LogMessageF(Environment_, 0, "KVR7028E: Unable to query the response code for the http request for: %s.", path);
    LogSavedError(code);
    resource->CloseHttp();
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Resource,
            "KVR7029E: A response code of %i was received from the http request for: %s.", static_cast<int>(status),
            path);
  // Anything but 200 fails the read, so the body of an error page is never delivered as if it were
  // the resource.
  if (status != 200) {
    LogMessageF(Environment_, 0, "KVR7030E: A response code of %i was received from the http request for: %s.",
                static_cast<int>(status), path);
    resource->CloseHttp();
    return 0;
  }
  return 1;
}

// Serves the front of the cache and keeps the rest for the next call. With 1000 bytes held and a
// size of 400, three calls return 400, 400 and 200; the first two shrink the block to 600 and then
// 200 bytes, and the third frees it.
uint32_t KVResourceLoader::ServeOverflow(unsigned char* buffer, uint32_t size, KVResource* resource) {
  NotesApi& notes = Environment_->Notes();
  uint32_t held = resource->OverflowLength;
  if (size >= held) {
    LogTraceF(Environment_, TraceNumber::Resource, "KVR7031T: Returning %i bytes to the buffer from overflow cache.",
              static_cast<int>(held));
    memcpy(buffer, notes.MemLock(resource->OverflowCache), held);
    notes.MemUnlock(resource->OverflowCache);
    notes.MemFree(resource->OverflowCache);
    resource->OverflowCache = 0;
    resource->OverflowLength = 0;
    return held;
  }
  LogTraceF(Environment_, TraceNumber::Resource,
            "KVR7032T: Returning %i bytes (of %i bytes) to the buffer from overflow cache.", static_cast<int>(size),
            static_cast<int>(held));
  unsigned char* cache = static_cast<unsigned char*>(notes.MemLock(resource->OverflowCache));
  memcpy(buffer, cache, size);
  // memmove, not memcpy, because the ranges can overlap: with 1000 held and 400 served, bytes 400
  // to 999 move to 0 to 599.
  memmove(cache, cache + size, held - size);
  // Unlocked before the resize, which may give back a different handle; cache must not be used
  // after this.
  notes.MemUnlock(resource->OverflowCache);
  uint32_t rest = held - size;
  MemHandle shrunk = Environment_->ResizeBlock(resource->OverflowCache, rest, 0);
  if (shrunk == 0) {
    // The cache is gone with the rest of the body in it: delivering what
    // follows would leave a silent gap, so the read fails here.
    resource->OverflowCache = 0;
    resource->OverflowLength = 0;
    char shown[SourceTextLimit + 1];
    MaskSourcePassword(resource->Url, shown, sizeof shown);
    LogMessageF(Environment_, 0,
                "KVR7040E: Unable to shrink the overflow cache to %i bytes; the response for %s has been abandoned.",
                static_cast<int>(rest), shown);
    // The bytes already copied into buffer do not count: the caller is told 0 and the read is
    // marked as failed.
    return FailRead(resource);
  }
  resource->OverflowCache = shrunk;
  resource->OverflowLength = rest;
  return size;
}

// One call returns one piece, which may be shorter than size without meaning the end. The cache
// goes first, because its bytes precede whatever the network still has to give; the request is
// asked again once the cache is used up.
uint32_t KVResourceLoader::DeliverBody(unsigned char* buffer, uint32_t size, KVResource* resource) {
  if (resource->OverflowCache != 0) return ServeOverflow(buffer, size, resource);
  HttpApi& http = Environment_->Http();
  NotesApi& notes = Environment_->Notes();
  uint32_t available = 0;
  if (!http.QueryDataAvailable(resource->Request, &available)) {
    uint32_t code = Environment_->System().LastError();
    LogMessageF(Environment_, 0, "KVR7033E: Unable to determine if data is available in response to a http request.");
    LogSavedError(code);
    return FailRead(resource);
  }
  // The regular end of the body: the same 0 as a failure returns, but with ReadFailed left alone.
  if (available == 0) {
    LogTrace(Environment_, "KVR7037T: End of content stream has been processed normally.", TraceNumber::Resource);
    resource->CloseHttp();
    return 0;
  }
  // More is ready than the caller has room for, so the whole piece goes into the cache and is
  // handed out from there. With 8192 available and a size of 4096, this call returns the first
  // 4096 and the next call the rest, without touching the network.
  if (available > size) {
    resource->OverflowCache = Environment_->AllocateBlock(available, 0);
    if (resource->OverflowCache == 0) {
      LogMessageF(Environment_, 0, "KVR7034E: Failed to allocate an overflow cache memory buffer of %i bytes.",
                  static_cast<int>(available));
      return FailRead(resource);
    }
    void* cache = notes.MemLock(resource->OverflowCache);
    resource->OverflowLength = available;
    uint32_t read = 0;
    if (!http.ReadData(resource->Request, cache, available, &read)) {
      uint32_t code = Environment_->System().LastError();
      LogMessageF(Environment_, 0, "KVR7035E: Failed to read %i bytes of response data into the overflow cache buffer.",
                  static_cast<int>(available));
      LogSavedError(code);
      // The cache is released and its fields cleared before the read fails, so that no later call
      // serves a block that was never properly filled.
      notes.MemUnlock(resource->OverflowCache);
      notes.MemFree(resource->OverflowCache);
      resource->OverflowCache = 0;
      resource->OverflowLength = 0;
      return FailRead(resource);
    }
    notes.MemUnlock(resource->OverflowCache);
    // The read may bring fewer bytes than were announced; the length is cut to what arrived so
    // that the unfilled tail of the block is never served.
    resource->OverflowLength = read;
    LogTraceF(Environment_, TraceNumber::Resource,
              "KVR7036T: %i bytes of response data have been transferred to the overflow cache buffer.",
              static_cast<int>(read));
    return ServeOverflow(buffer, size, resource);
  }
  uint32_t read = 0;
  // What is available fits, so it goes straight into the caller's buffer without a cache.
  if (!http.ReadData(resource->Request, buffer, size, &read)) {
    uint32_t code = Environment_->System().LastError();
    LogMessageF(Environment_, 0, "KVR7038E: Failed to read %i bytes of response data into the callers buffer.",
                static_cast<int>(size));
    LogSavedError(code);
    return FailRead(resource);
  }
  LogTraceF(Environment_, TraceNumber::Resource, "KVR7039T: Returning %i bytes to the buffer from response data.",
            static_cast<int>(read));
  // The caller takes 0 as the end, so the handles are closed here just as when nothing is
  // available.
  if (read == 0) resource->CloseHttp();
  return read;
}

// Called again for each piece of the body; the open steps do their work on the first call and pass
// straight through while their handles exist. A return of 0 ends the reading, and ReadFailed says
// whether that was a failure.
uint32_t KVResourceLoader::ReadHttp(unsigned char* buffer, uint32_t size, KVResource* resource) {
  if (!OpenClient(resource) || !OpenConnection(resource)) {
    resource->ReadFailed = 1;
    return 0;
  }
  uint32_t redriveError = 0;
  if (!OpenRequest(resource, &redriveError)) {
    // This bounds the recursion below: each new client moves the configuration one step towards
    // ProxySettings, and once there a failure is final.
    if (resource->ConnectionConfiguration == ConnectionConfig::ProxySettings || !Redrivable(redriveError)) {
      resource->ReadFailed = 1;
      return 0;
    }
    // OpenRequest has already closed the resource's own handles, so the client they were made
    // under can go. Clearing Client_ makes OpenClient open a new one, which stays with the loader
    // for later resources too.
    Environment_->Http().CloseHandle(Client_);
    Client_ = 0;
    LogTrace(Environment_, "KVR7052T: Attempting to re-drive the load request using the WinHTTP Proxy settings.",
             TraceNumber::Resource);
    // Starting over is invisible to the caller, since nothing has been written to buffer before
    // the request succeeds.
    return ReadHttp(buffer, size, resource);
  }
  return DeliverBody(buffer, size, resource);
}
