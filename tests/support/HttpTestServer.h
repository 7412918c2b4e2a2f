// Starts the scripted test server (tests/support/http_server.py) on a free
// 127.0.0.1 port, waits until it listens, and stops it on destruction.
// Its routes are listed at the top of the script.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class HttpTestServer {
 public:
  // root: the directory that /files/ serves ("" for none); tlsPem: a PEM
  // file with a certificate and its key, to serve HTTPS ("" for plain HTTP).
  explicit HttpTestServer(const std::string& root = "", const std::string& tlsPem = "");
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // 0 when the server did not start.
  uint16_t Port() const { return Port_; }
  // "http://127.0.0.1:<port>" (https for a TLS server) followed by path.
  std::string Url(const std::string& path) const;

 private:
  bool Tls_ = false;
  pid_t Pid_ = -1;
  uint16_t Port_ = 0;
};

// A 127.0.0.1 port that nothing listens on at the moment of the call, so a
// connection to it is refused.
uint16_t UnusedLocalPort();

// Unsets every proxy setting of the environment (http_proxy, https_proxy,
// all_proxy, no_proxy in both cases), so that the test alone decides which
// proxy the system's settings name.
void ClearProxyEnvironment();
