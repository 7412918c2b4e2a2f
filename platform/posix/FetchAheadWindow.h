// The downloads ahead of CurlHttpApi. Given the URLs the coming requests will
// name, a thread of its own downloads up to N of those next in line at once,
// on connections of its own (one multiplexed connection where the server
// speaks HTTP/2), each made as the last request sent was made, and holds each
// complete 200 response in memory until the request that names it claims it.
// A download that fails in any way, answers anything but 200, or outgrows its
// bounds is dropped: its request is then made as it would be without the
// window. End(), a new list and the destructor stop the thread and drop
// every transfer, connection and body.
#pragma once

#include <curl/curl.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/HttpApi.h"
#include "platform/posix/CurlTransfer.h"

// A request as the wire sees it: its settings (the client's pool aside) and
// its header lines.
struct RequestShape {
  TransferSettings Settings;
  std::vector<std::string> Headers;

  // Equal in everything but the URL.
  bool SameConfiguration(const RequestShape& other) const;
};

// A complete response held for its request, served in pieces as the network
// would have staged them.
class HeldResponse {
 public:
  HeldResponse(uint32_t status, std::vector<unsigned char> body) : Status_(status), Body_(std::move(body)) {}
  uint32_t Status() const { return Status_; }
  // What a live transfer would have staged: up to CurlTransfer::StageLimit; 0 at the end.
  uint32_t Available() const;
  // Up to size bytes, no more than Available().
  uint32_t Read(void* buffer, uint32_t size);

 private:
  uint32_t Status_;
  std::vector<unsigned char> Body_;
  size_t Position_ = 0;
};

// URLs kept in one buffer: a list of tens of thousands costs two blocks, not
// a block each (a design of 65,536 elements gives that many).
class UrlList {
 public:
  void Add(std::string_view url) {
    Text_.append(url);
    Ends_.push_back(Text_.size());
  }
  size_t Size() const { return Ends_.size(); }
  std::string_view operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : Ends_[i - 1];
    return std::string_view(Text_).substr(begin, Ends_[i] - begin);
  }

 private:
  std::string Text_;
  std::vector<size_t> Ends_;
};

class FetchAheadWindow {
 public:
  FetchAheadWindow();
  ~FetchAheadWindow();
  FetchAheadWindow(const FetchAheadWindow&) = delete;
  FetchAheadWindow& operator=(const FetchAheadWindow&) = delete;

  // Replaces the list of expected request URLs (the URLs CurlTransfer is
  // given). An empty list, or limits of 0 requests, ends the window. False
  // when the thread cannot start: the window is then ended.
  bool Expect(UrlList urls, const FetchAheadLimits& limits);
  // Stops the thread and drops everything; the last request shape is kept.
  void End();
  // For a request about to be sent: the held 200 response for it, or nullptr
  // when it is to be made afresh. Waits for a download of it under way. The
  // entries before it in the list are dropped, and its shape is what the
  // downloads ahead are made with from now on.
  std::unique_ptr<HeldResponse> Claim(const RequestShape& request);

  // For tests: whether the thread runs, the downloads under way, those that
  // have ended (held or dropped) since the list was given, the bytes held.
  bool Running() const;
  size_t Downloads() const;
  size_t Finished() const;
  uint64_t HeldBytes() const;

 private:
  enum class State { Waiting, Running, Held, Dropped, Taken };
  struct Entry {
    State Is = State::Waiting;
    std::unique_ptr<HeldResponse> Response;
    uint64_t Bytes = 0;  // of the body, counted in HeldBytes_
  };
  struct Download;

  std::unique_ptr<HeldResponse> ClaimHeld(const RequestShape& request);
  void Run();
  // With Mutex_ held.
  void StartDownloads();
  void Settle(Download* download, bool completed);
  // An easy handle a download ended with, or a new one (nullptr when none could be made).
  CURL* TakeEasy();
  // Keeps the easy handle of a download just taken out of Multi_ for the next, when it ended.
  void GiveBackEasy(Download* download);
  void Drop(size_t index);
  void RestartAll();
  size_t Busy() const;
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  mutable std::mutex Mutex_;
  std::condition_variable Settled_;
  std::vector<Entry> Entries_;
  UrlList Urls_;  // of the entries, by index
  size_t Cursor_ = 0;
  FetchAheadLimits Limits_;
  std::optional<RequestShape> Shape_;
  uint64_t Generation_ = 0;
  uint64_t HeldBytes_ = 0;
  size_t Downloads_ = 0;
  size_t Finished_ = 0;
  bool Stop_ = false;
  // Made and ended with the thread; between them only the thread drives it
  // and touches Active_ and Idle_ (the main thread only wakes it).
  CURLM* Multi_ = nullptr;
  std::vector<std::unique_ptr<Download>> Active_;
  std::vector<CURL*> Idle_;
  std::thread Thread_;
};
