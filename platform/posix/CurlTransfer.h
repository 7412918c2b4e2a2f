// One GET request on libcurl's multi interface, driven by the calling thread,
// on handles taken from the client's pool and given back when it ends.
// The body is staged in a bounded buffer: when more arrives than the stage
// holds, the transfer is paused until the caller has taken some, so memory
// stays bounded whatever the body's size. Every wait is bounded by the
// time-outs; a failed step returns false with an HTTP error code.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/CurlConnectionPool.h"
#include "platform/posix/HttpTimeouts.h"

struct TransferSettings {
  std::string Url;
  std::string UserAgent;
  bool NoProxy = false;  // ignore every proxy setting; otherwise http_proxy, https_proxy, no_proxy apply
  HttpTimeouts Timeouts;
  std::string TrustedCertificates;  // a PEM file trusted besides the system's CA store, or ""
  std::shared_ptr<CurlConnectionPool> Pool;  // the client's; none in the shape of a download ahead
};

// Sets what makes the request the one it is on a handle: the URL, the agent,
// the proxy choice, TLS verification and the connect time-out. Every GET of
// the client, made now or ahead, is set up by this one function.
void ConfigureRequest(CURL* easy, const TransferSettings& settings);

class CurlTransfer {
 public:
  // Bytes staged before the transfer is paused.
  static constexpr size_t StageLimit = 64 * 1024;

  // settings.Pool is the client's: the transfer takes its handles there.
  explicit CurlTransfer(const TransferSettings& settings);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // A "Name: value" line sent with the request; before Send only.
  bool AddHeader(const std::string& line);
  // Connects (TLS included) and sends the request.
  bool Send(uint32_t* error);
  // Waits for the final response's status line and headers.
  bool ReceiveHeaders(uint32_t* error);
  uint32_t StatusCode() const { return Status_; }
  // Waits for at least one body byte or the end, then takes in what has
  // arrived without waiting; *available is what is staged (0 at the end).
  bool WaitForData(uint32_t* available, uint32_t* error);
  // Hands over up to size staged bytes, waiting for some when none are.
  bool Read(void* buffer, uint32_t size, uint32_t* read, uint32_t* error);

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  size_t Staged() const { return Stage_.size() - StageHead_; }
  void Drive();
  bool RequestSent() const;
  // Drives the transfer until ready() holds or it ends; false with *error on
  // a failure or when nothing arrives for idleMs.
  template <typename Ready>
  bool WaitUntil(Ready ready, int64_t idleMs, uint32_t* error);
  uint32_t FinishedError() const;

  // Declared first so that it outlives the handles that use it.
  std::shared_ptr<CurlConnectionPool> Pool_;
  CURLM* Multi_ = nullptr;
  CURL* Easy_ = nullptr;
  curl_slist* Headers_ = nullptr;
  HttpTimeouts Timeouts_;
  bool Secure_ = false;
  bool Added_ = false;
  bool Done_ = false;
  CURLcode Result_ = CURLE_OK;
  bool HeadersDone_ = false;
  bool Paused_ = false;
  uint32_t Status_ = 0;
  int64_t LastActivityMs_ = 0;
  std::vector<unsigned char> Stage_;
  size_t StageHead_ = 0;
};
