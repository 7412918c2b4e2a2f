#include "platform/posix/FetchAheadWindow.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>

namespace {

// A steady clock, so that setting the system time cannot cut or stretch an idle limit.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The thread looks at its time-outs at least this often.
constexpr int PollSliceMs = 100;

}  // namespace

bool RequestShape::SameConfiguration(const RequestShape& other) const {
  const TransferSettings& a = Settings;
  const TransferSettings& b = other.Settings;
  // Headers are compared in order, so the same lines in another order count as a different
  // configuration.
  return a.UserAgent == b.UserAgent && a.NoProxy == b.NoProxy && a.Timeouts == b.Timeouts &&
         a.TrustedCertificates == b.TrustedCertificates && Headers == other.Headers;
}

uint32_t HeldResponse::Available() const {
  // Cannot wrap: Read never moves Position_ past what this returns.
  return static_cast<uint32_t>(std::min<size_t>(Body_.size() - Position_, CurlTransfer::StageLimit));
}

uint32_t HeldResponse::Read(void* buffer, uint32_t size) {
  uint32_t count = std::min(size, Available());
  // An empty vector may give a null data(), which memcpy must not be passed even for zero bytes.
  if (count > 0) memcpy(buffer, Body_.data() + Position_, count);
  Position_ += count;
  return count;
}

// One download under way; only the thread touches it.
struct FetchAheadWindow::Download {
  FetchAheadWindow* Window = nullptr;
  size_t Index = 0;
  // A value other than the window's Generation_ marks a download made with an outdated shape.
  uint64_t Generation = 0;
  TransferSettings Settings;
  CURL* Easy = nullptr;
  curl_slist* Headers = nullptr;
  std::vector<unsigned char> Body;
  uint64_t Counted = 0;  // of HeldBytes_: the body's room, announced or taken
  bool HeadersDone = false;
  bool Refused = false;  // not 200, or over a bound: the callbacks stopped it
  bool Done = false;
  CURLcode Result = CURLE_OK;
  int64_t LastActivityMs = 0;

  // The easy handle goes before the list it refers to, and must already be off the multi handle.
  ~Download() {
    if (Easy != nullptr) curl_easy_cleanup(Easy);
    curl_slist_free_all(Headers);
  }
};

FetchAheadWindow::FetchAheadWindow() = default;

FetchAheadWindow::~FetchAheadWindow() { End(); }

bool FetchAheadWindow::Expect(UrlList urls, const FetchAheadLimits& limits) {
  // Joins the old thread first, so nothing else uses the list, limits and counters while they are
  // replaced.
  End();
  if (urls.Size() == 0 || limits.Requests == 0) return true;
  std::lock_guard<std::mutex> lock(Mutex_);
  Multi_ = curl_multi_init();
  if (Multi_ == nullptr) return false;
  curl_multi_setopt(Multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(Multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(limits.Requests));
  Entries_.clear();
  Entries_.resize(urls.Size());
  Urls_ = std::move(urls);
  Limits_ = limits;
  // One body cannot be allowed more than the whole budget: BodyBytes 50 with HeldBytes 30 becomes
  // 30.
  Limits_.BodyBytes = std::min(limits.BodyBytes, limits.HeldBytes);
  Cursor_ = 0;
  HeldBytes_ = 0;
  Finished_ = 0;
  Stop_ = false;
  ++Generation_;
  try {
    // Run starts by locking Mutex_, so the new thread waits until the set-up here is complete.
    Thread_ = std::thread(&FetchAheadWindow::Run, this);
  } catch (const std::exception&) {
    Entries_.clear();
    curl_multi_cleanup(Multi_);
    // Cleared so that End does not clean up the same handle again.
    Multi_ = nullptr;
    return false;
  }
  return true;
}

void FetchAheadWindow::End() {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Stop_ = true;
  }
  if (Thread_.joinable()) {
    curl_multi_wakeup(Multi_);
    Thread_.join();
  }
  std::lock_guard<std::mutex> lock(Mutex_);
  for (CURL* easy : Idle_) curl_easy_cleanup(easy);
  Idle_.clear();
  if (Multi_ != nullptr) curl_multi_cleanup(Multi_);
  Multi_ = nullptr;
  Entries_.clear();
  Urls_ = UrlList();
  Cursor_ = 0;
  HeldBytes_ = 0;
}

std::unique_ptr<HeldResponse> FetchAheadWindow::Claim(const RequestShape& request) {
  try {
    return ClaimHeld(request);
  } catch (const std::bad_alloc&) {
    // Without the room to look, the request is made afresh.
    return nullptr;
  }
}

std::unique_ptr<HeldResponse> FetchAheadWindow::ClaimHeld(const RequestShape& request) {
  std::unique_lock<std::mutex> lock(Mutex_);
  bool changed = !Shape_ || !Shape_->SameConfiguration(request);
  if (changed) {
    Shape_ = request;
    // The URL comes from the list for each download, and the client's pool is not shared with this
    // thread.
    Shape_->Settings.Url.clear();
    Shape_->Settings.Pool.reset();
    RestartAll();
  }
  // The search only goes forward. With the list A, B, A, a first claim of A takes entry 0; a
  // second takes entry 2 and drops B.
  size_t index = Cursor_;
  while (index < Entries_.size() && Urls_[index] != request.Settings.Url) ++index;
  std::unique_ptr<HeldResponse> held;
  if (index < Entries_.size()) {
    for (size_t skipped = Cursor_; skipped < index; ++skipped) Drop(skipped);
    // Moved before the wait, so that the thread can already work on the entries after this one.
    Cursor_ = index + 1;
    Entry& entry = Entries_[index];
    // Waiting releases Mutex_, which the thread needs to finish the download. An entry not yet
    // started is not waited for: its request is made afresh.
    Settled_.wait(lock, [&] { return entry.Is != State::Running; });
    if (entry.Is == State::Held) {
      held = std::move(entry.Response);
      HeldBytes_ -= entry.Bytes;
    }
    entry.Is = State::Taken;
  } else if (!changed) {
    // An unlisted URL with a known shape has changed nothing, so the thread is left asleep.
    return held;
  }
  // The window has moved or must start again: the thread refills it.
  if (Multi_ != nullptr) curl_multi_wakeup(Multi_);
  return held;
}

bool FetchAheadWindow::Running() const {
  std::lock_guard<std::mutex> lock(Mutex_);
  return Thread_.joinable();
}

size_t FetchAheadWindow::Downloads() const {
  std::lock_guard<std::mutex> lock(Mutex_);
  return Downloads_;
}

size_t FetchAheadWindow::Finished() const {
  std::lock_guard<std::mutex> lock(Mutex_);
  return Finished_;
}

uint64_t FetchAheadWindow::HeldBytes() const {
  std::lock_guard<std::mutex> lock(Mutex_);
  return HeldBytes_;
}

void FetchAheadWindow::Drop(size_t index) {
  Entry& entry = Entries_[index];
  // A running download's bytes stay counted until Run sees the new state and settles it.
  if (entry.Is == State::Held) HeldBytes_ -= entry.Bytes;
  entry.Response.reset();
  entry.Bytes = 0;
  entry.Is = State::Dropped;
}

// Made with another configuration, what is held or under way could answer
// no request: all of it starts again.
void FetchAheadWindow::RestartAll() {
  // Lets Run tell old transfers from new ones, although their entries return to Waiting here.
  ++Generation_;
  for (size_t i = Cursor_; i < Entries_.size(); ++i) {
    Entry& entry = Entries_[i];
    // Dropped and Taken entries are not tried again.
    if (entry.Is != State::Running && entry.Is != State::Held) continue;
    if (entry.Is == State::Held) HeldBytes_ -= entry.Bytes;
    entry.Response.reset();
    entry.Bytes = 0;
    entry.Is = State::Waiting;
  }
}

void FetchAheadWindow::StartDownloads() {
  if (!Shape_) return;
  size_t end = std::min(Entries_.size(), Cursor_ + Limits_.Requests);
  size_t busy = Active_.size();
  for (size_t i = Cursor_; i < end; ++i) busy += Entries_[i].Is == State::Held ? 1 : 0;
  for (size_t i = Cursor_; i < end && busy < Limits_.Requests && HeldBytes_ < Limits_.HeldBytes; ++i) {
    Entry& entry = Entries_[i];
    if (entry.Is != State::Waiting) continue;
    std::unique_ptr<Download> download(new (std::nothrow) Download());
    if (download == nullptr) break;
    download->Window = this;
    download->Index = i;
    download->Generation = Generation_;
    download->Settings = Shape_->Settings;
    download->Settings.Url = Urls_[i];
    download->Easy = TakeEasy();
    bool made = download->Easy != nullptr;
    for (size_t h = 0; made && h < Shape_->Headers.size(); ++h) {
      curl_slist* list = curl_slist_append(download->Headers, Shape_->Headers[h].c_str());
      made = list != nullptr;
      if (made) download->Headers = list;
    }
    if (made) {
      CURL* easy = download->Easy;
      ConfigureRequest(easy, download->Settings);
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, download->Headers);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FetchAheadWindow::OnBody);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, download.get());
      curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &FetchAheadWindow::OnHeader);
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, download.get());
      curl_easy_setopt(easy, CURLOPT_PRIVATE, download.get());
      // Over TLS the server may offer HTTP/2: wait for its one connection.
      if (Urls_[i].substr(0, 8) == "https://") curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
      made = curl_multi_add_handle(Multi_, easy) == CURLM_OK;
    }
    if (!made) {
      entry.Is = State::Dropped;
      continue;
    }
    download->LastActivityMs = NowMs();
    try {
      Active_.push_back(std::move(download));
    } catch (const std::bad_alloc&) {
      curl_multi_remove_handle(Multi_, download->Easy);
      entry.Is = State::Dropped;
      continue;
    }
    entry.Is = State::Running;
    ++busy;
  }
}

CURL* FetchAheadWindow::TakeEasy() {
  if (Idle_.empty()) return curl_easy_init();
  CURL* easy = Idle_.back();
  Idle_.pop_back();
  return easy;
}

void FetchAheadWindow::GiveBackEasy(Download* download) {
  // A transfer stopped under way keeps state of its own in the handle; only
  // an ended one is taken again, reset so that nothing of it reaches the next.
  if (!download->Done) return;
  try {
    Idle_.push_back(download->Easy);
  } catch (const std::bad_alloc&) {
    return;
  }
  curl_easy_reset(download->Easy);
  download->Easy = nullptr;
}

void FetchAheadWindow::Settle(Download* download, bool completed) {
  curl_multi_remove_handle(Multi_, download->Easy);
  GiveBackEasy(download);
  bool current = download->Generation == Generation_ && Entries_[download->Index].Is == State::Running;
  if (current) ++Finished_;
  if (current && completed) {
    Entry& entry = Entries_[download->Index];
    entry.Bytes = download->Counted;
    entry.Response = std::make_unique<HeldResponse>(200, std::move(download->Body));
    entry.Is = State::Held;
  } else {
    HeldBytes_ -= download->Counted;
    if (current) Entries_[download->Index].Is = State::Dropped;
  }
}

void FetchAheadWindow::Run() {
  std::unique_lock<std::mutex> lock(Mutex_);
  while (!Stop_) {
    // Downloads whose entry was dropped, or restarted with another
    // configuration, end first.
    for (auto it = Active_.begin(); it != Active_.end();) {
      Download* download = it->get();
      if (download->Generation != Generation_ || Entries_[download->Index].Is != State::Running) {
        Settle(download, false);
        it = Active_.erase(it);
      } else {
        ++it;
      }
    }
    StartDownloads();
    Downloads_ = Active_.size();
    // curl_multi_perform calls OnBody and OnHeader on this thread, and they lock Mutex_
    // themselves; holding it here would deadlock.
    lock.unlock();
    int running = 0;
    curl_multi_perform(Multi_, &running);
    lock.lock();
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Download* download = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &download);
      download->Done = true;
      download->Result = message->data.result;
    }
    int64_t now = NowMs();
    bool settled = false;
    for (auto it = Active_.begin(); it != Active_.end();) {
      Download* download = it->get();
      const HttpTimeouts& limits = download->Settings.Timeouts;
      // Until the final headers arrive the connect and send limits add up, by default 60000 +
      // 30000 = 90000 ms without activity; afterwards the receive limit applies. The 64-bit sum
      // cannot wrap.
      int64_t idleLimit = download->HeadersDone ? limits.ReceiveMs : int64_t{limits.ConnectMs} + limits.SendMs;
      long status = 0;
      curl_easy_getinfo(download->Easy, CURLINFO_RESPONSE_CODE, &status);
      if (download->Done || now - download->LastActivityMs >= idleLimit) {
        // Done is tested as well because Result starts as CURLE_OK, which a timed-out download
        // still has.
        Settle(download, download->Done && download->Result == CURLE_OK && !download->Refused && status == 200);
        it = Active_.erase(it);
        settled = true;
      } else {
        ++it;
      }
    }
    Downloads_ = Active_.size();
    if (settled) {
      Settled_.notify_all();
      // Goes round without polling, so that freed places are refilled at once.
      continue;
    }
    lock.unlock();
    // Unlocked, so that claims can get in. A wakeup sent just before the poll is not lost: it
    // makes the poll return at once.
    curl_multi_poll(Multi_, nullptr, 0, PollSliceMs, nullptr);
    lock.lock();
  }
  // Gives back the bytes and takes the easy handles off Multi_, as End cleans it up after the
  // join.
  for (const std::unique_ptr<Download>& download : Active_) Settle(download.get(), false);
  Active_.clear();
  Downloads_ = 0;
  Settled_.notify_all();
}

size_t FetchAheadWindow::OnBody(char* data, size_t size, size_t count, void* self) {
  Download* download = static_cast<Download*>(self);
  FetchAheadWindow* window = download->Window;
  size_t length = size * count;
  uint64_t grown = download->Body.size() + length;
  // Room announced by the headers is already counted. With 100 counted, 90 received and 30
  // arriving, grown is 120 and only 20 are added.
  if (grown > download->Counted) {
    std::lock_guard<std::mutex> lock(window->Mutex_);
    uint64_t extra = grown - download->Counted;
    if (grown > window->Limits_.BodyBytes || window->HeldBytes_ + extra > window->Limits_.HeldBytes) {
      download->Refused = true;
      // A count other than length makes curl abort the transfer; Settle then returns what was
      // counted.
      return 0;
    }
    window->HeldBytes_ += extra;
    download->Counted = grown;
  }
  try {
    download->Body.insert(download->Body.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    download->Refused = true;
    return 0;
  }
  download->LastActivityMs = NowMs();
  return length;
}

size_t FetchAheadWindow::OnHeader(char* data, size_t size, size_t count, void* self) {
  Download* download = static_cast<Download*>(self);
  size_t length = size * count;
  download->LastActivityMs = NowMs();
  // curl passes one header line per call, and a blank line ends a block of headers.
  bool blankLine = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
  if (!blankLine) return length;
  long code = 0;
  curl_easy_getinfo(download->Easy, CURLINFO_RESPONSE_CODE, &code);
  // An interim 1xx response is followed by the final one.
  if (code < 200) return length;
  download->HeadersDone = true;
  if (code != 200) {
    download->Refused = true;
    return 0;
  }
  curl_off_t announced = -1;
  // Stays -1 when the server names no length; OnBody then counts the body piece by piece.
  curl_easy_getinfo(download->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced <= 0) return length;
  // The announced body takes its room in the budget at once, so that a
  // body too large for it is refused before any of it arrives.
  FetchAheadWindow* window = download->Window;
  uint64_t room = static_cast<uint64_t>(announced);
  {
    std::lock_guard<std::mutex> lock(window->Mutex_);
    if (room > window->Limits_.BodyBytes || window->HeldBytes_ + room > window->Limits_.HeldBytes) {
      download->Refused = true;
      return 0;
    }
    window->HeldBytes_ += room;
    download->Counted = room;
  }
  try {
    download->Body.reserve(static_cast<size_t>(room));
  } catch (const std::bad_alloc&) {
    download->Refused = true;
    return 0;
  }
  return length;
}
