#include "platform/posix/CurlConnectionPool.h"

#include <new>

CurlConnectionPool::CurlConnectionPool() : Share_(curl_share_init()) {
  if (Share_ == nullptr) return;
  curl_share_setopt(Share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(Share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(Share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlConnectionPool::~CurlConnectionPool() {
  // The easy handles leave the share before it goes.
  for (const CurlHandles& handles : Idle_) CleanUp(handles);
  if (Share_ != nullptr) curl_share_cleanup(Share_);
}

CurlHandles CurlConnectionPool::Take() {
  if (!Idle_.empty()) {
    CurlHandles handles = Idle_.back();
    Idle_.pop_back();
    return handles;
  }
  CurlHandles handles{curl_multi_init(), curl_easy_init()};
  // Without a share (it could not be made) every transfer connects anew.
  if (handles.Easy != nullptr && Share_ != nullptr) curl_easy_setopt(handles.Easy, CURLOPT_SHARE, Share_);
  return handles;
}

void CurlConnectionPool::GiveBack(CurlHandles handles) {
  if (handles.Multi == nullptr || handles.Easy == nullptr) {
    CleanUp(handles);
    return;
  }
  // Every option goes back to libcurl's default; the share stays joined.
  curl_easy_reset(handles.Easy);
  try {
    Idle_.push_back(handles);
  } catch (const std::bad_alloc&) {
    CleanUp(handles);
  }
}

void CleanUp(CurlHandles handles) {
  if (handles.Easy != nullptr) curl_easy_cleanup(handles.Easy);
  if (handles.Multi != nullptr) curl_multi_cleanup(handles.Multi);
}
