// The connections, name lookups and TLS sessions that the requests of one
// client share, as the platform's own client keeps them: a request to a
// host the client has reached before goes over the connection the last one
// left open. The pool also keeps the libcurl handles of ended transfers, so
// that a request costs no handles and no socket pair of its own. All of it
// is closed when the last owner (the client, or a request still open after
// it) lets go.
#pragma once

#include <curl/curl.h>

#include <vector>

// The handles of one transfer: a multi handle that drives the easy one alone.
struct CurlHandles {
  CURLM* Multi = nullptr;
  CURL* Easy = nullptr;
};

class CurlConnectionPool {
 public:
  CurlConnectionPool();
  ~CurlConnectionPool();
  CurlConnectionPool(const CurlConnectionPool&) = delete;
  CurlConnectionPool& operator=(const CurlConnectionPool&) = delete;

  // Handles for a transfer, its connection taken from the pool and left
  // there: ones given back, holding libcurl's defaults, or new ones. Either
  // is nullptr when it could not be made.
  CurlHandles Take();
  // Takes back the handles of a transfer that has ended or never began (its
  // easy handle in no multi handle) and resets them, so that no option of
  // one request reaches the next.
  void GiveBack(CurlHandles handles);

 private:
  CURLSH* Share_ = nullptr;
  std::vector<CurlHandles> Idle_;
};

// Cleans both handles up; either may be nullptr.
void CleanUp(CurlHandles handles);
