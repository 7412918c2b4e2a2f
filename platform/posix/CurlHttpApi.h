// HttpApi on libcurl's multi interface. Handles live in a table of this
// object; a connection only records its host and port, so a refused
// connection, an unknown host or a rejected certificate fails SendRequest.
// Bodies are staged in a bounded buffer (see CurlTransfer), never whole.
// The requests of one client share its connections and take the libcurl
// handles of its ended requests again (CurlConnectionPool). CrackUrl parses
// a URL once for the parts asked of it in turn.
// Access type NoProxy ignores every proxy setting; DefaultProxy uses the
// system's: the http_proxy, https_proxy and no_proxy environment.
// Time-outs: HttpTimeouts (60 s connect, 30 s send, 30 s receive, or the
// environment's TESSELD_HTTP_TIMEOUT_MS).
// ExpectRequests hands the URLs to a FetchAheadWindow; a request whose URL,
// agent, proxy choice, time-outs, certificates and headers match a response
// it holds is answered from that response, every call as a live one.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/HttpApi.h"
#include "platform/posix/CurlUrl.h"
#include "platform/posix/HttpTimeouts.h"

class CurlTransfer;
class SystemApi;
class FetchAheadWindow;

class CurlHttpApi : public HttpApi {
 public:
  // A failed call sets its code as the last error of system. Time-outs from
  // the environment (HttpTimeoutsFromEnvironment).
  explicit CurlHttpApi(SystemApi& system);
  // trustedCertificates: a PEM file of certificates that verify servers
  // besides the system's CA store ("" for the store alone; tests use it).
  CurlHttpApi(SystemApi& system, const HttpTimeouts& timeouts, const std::string& trustedCertificates = "");
  ~CurlHttpApi() override;
  CurlHttpApi(const CurlHttpApi&) = delete;
  CurlHttpApi& operator=(const CurlHttpApi&) = delete;

  HttpHandle Open(const char* userAgent, uint32_t accessType) override;
  bool CrackUrl(const char* url, UrlPart part, char* out, size_t size) override;
  HttpHandle Connect(HttpHandle client, const char* host, uint16_t port) override;
  // Only "GET" is supported; the path is escaped as flags ask.
  HttpHandle OpenRequest(HttpHandle connection, const char* verb, const char* path, uint32_t flags) override;
  bool AddRequestHeaders(HttpHandle request, const char* headers, uint32_t flags) override;
  bool SendRequest(HttpHandle request) override;
  bool ReceiveResponse(HttpHandle request) override;
  bool QueryStatusCode(HttpHandle request, uint32_t* code) override;
  bool QueryDataAvailable(HttpHandle request, uint32_t* available) override;
  bool ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t* read) override;
  void CloseHandle(HttpHandle handle) override;
  bool ExpectRequests(const char* const* urls, size_t count, const FetchAheadLimits& limits) override;

  // Handles not yet closed, of every kind.
  size_t OpenHandleCount() const { return Handles_.size(); }
  // The downloads ahead, for tests.
  const FetchAheadWindow& Window() const { return *Window_; }

 private:
  struct HttpObject;

  // Sets code as the last error; false.
  bool Fail(uint32_t code);
  HttpHandle AddHandle(std::unique_ptr<HttpObject> object);
  // The object of a handle of that kind, or nullptr with InvalidHandle set.
  HttpObject* Find(HttpHandle handle, int kind);

  SystemApi& System_;
  HttpTimeouts Timeouts_;
  std::string TrustedCertificates_;
  UrlCracker Cracker_;
  std::unordered_map<HttpHandle, std::unique_ptr<HttpObject>> Handles_;
  HttpHandle NextHandle_ = 1;
  std::unique_ptr<FetchAheadWindow> Window_;
};
