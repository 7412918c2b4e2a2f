// The connections, name lookups and TLS sessions that the requests of one
// client share, as the platform's own client keeps them: a request to a
// host the client has reached before goes over the connection the last one
// left open. They are closed when the last owner (the client, or a request
// still open after it) lets go.
#pragma once

#include <curl/curl.h>

class CurlConnectionPool {
 public:
  CurlConnectionPool();
  ~CurlConnectionPool();
  CurlConnectionPool(const CurlConnectionPool&) = delete;
  CurlConnectionPool& operator=(const CurlConnectionPool&) = delete;

  // Lets a transfer take its connection from the pool and leave it there.
  void Join(CURL* easy) const;

 private:
  CURLSH* Share_ = nullptr;
};
