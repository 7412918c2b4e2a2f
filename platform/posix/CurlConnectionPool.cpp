#include "platform/posix/CurlConnectionPool.h"

CurlConnectionPool::CurlConnectionPool() : Share_(curl_share_init()) {
  if (Share_ == nullptr) return;
  curl_share_setopt(Share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(Share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(Share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlConnectionPool::~CurlConnectionPool() {
  if (Share_ != nullptr) curl_share_cleanup(Share_);
}

// Without a pool (it could not be made) every transfer connects anew.
void CurlConnectionPool::Join(CURL* easy) const {
  if (Share_ != nullptr) curl_easy_setopt(easy, CURLOPT_SHARE, Share_);
}
