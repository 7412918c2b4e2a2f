#include "platform/posix/CurlTransfer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/HttpApi.h"
#include "platform/posix/CurlErrors.h"

namespace {

// A steady clock, so that setting the system time neither triggers nor delays a time-out.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Polls in slices so that a time-out is noticed soon after it passes.
constexpr int64_t PollSliceMs = 200;
// Rounds of non-blocking reads that take in what has already arrived.
constexpr int DrainRounds = 8;

}  // namespace

void ConfigureRequest(CURL* easy, const TransferSettings& settings) {
  curl_easy_setopt(easy, CURLOPT_URL, settings.Url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.UserAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps "/../" and "/./" in the path as given instead of letting libcurl resolve them.
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A redirect is handed to the caller as its 3xx status.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.TrustedCertificates.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings.TrustedCertificates.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.Timeouts.ConnectMs));
  // libcurl leaves a paused transfer out of this check, so a reader that
  // takes its time does not count as a slow server.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings.Timeouts.LowSpeedBytesPerSecond));
  // A transfer slower than the limit for this long ends with CURLE_OPERATION_TIMEDOUT, which
  // becomes HttpError::Timeout.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.Timeouts.LowSpeedSeconds));
  // An empty proxy string also overrides the proxy environment variables.
  if (settings.NoProxy) curl_easy_setopt(easy, CURLOPT_PROXY, "");
  // A proxy tunnel's own response must not pass for the server's.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

CurlTransfer::CurlTransfer(const TransferSettings& settings)
    : Pool_(settings.Pool), Timeouts_(settings.Timeouts), Secure_(settings.Url.compare(0, 8, "https://") == 0) {
  CurlHandles handles = Pool_->Take();
  Multi_ = handles.Multi;
  Easy_ = handles.Easy;
  if (Easy_ == nullptr) return;
  ConfigureRequest(Easy_, settings);
  curl_easy_setopt(Easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
  curl_easy_setopt(Easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(Easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
  curl_easy_setopt(Easy_, CURLOPT_HEADERDATA, this);
}

CurlTransfer::~CurlTransfer() {
  if (Added_) curl_multi_remove_handle(Multi_, Easy_);
  // A transfer left under way (paused, or cut short by its reader) keeps
  // state of its own in the handle; only an ended one is taken again.
  if (Added_ && !Done_) {
    CleanUp(CurlHandles{Multi_, Easy_});
  } else {
    Pool_->GiveBack(CurlHandles{Multi_, Easy_});
  }
  curl_slist_free_all(Headers_);
}

bool CurlTransfer::AddHeader(const std::string& line) {
  if (Added_ || Easy_ == nullptr) return false;
  // A failed append returns null and leaves the old list intact, so Headers_ is replaced only on
  // success.
  curl_slist* list = curl_slist_append(Headers_, line.c_str());
  if (list == nullptr) return false;
  Headers_ = list;
  return true;
}

// Takes a whole chunk or none: with 60000 bytes staged, 16384 more would pass 65536, so the
// transfer pauses and libcurl delivers the same chunk again after it resumes.
size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  CurlTransfer* transfer = static_cast<CurlTransfer*>(self);
  size_t length = size * count;
  size_t staged = transfer->Staged();
  // An empty stage always takes a chunk, so that a paused transfer can go on.
  if (staged > 0 && staged + length > StageLimit) {
    transfer->Paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // Drops the bytes already read before appending, so they do not add to the stage's size.
  if (transfer->StageHead_ > 0) {
    transfer->Stage_.erase(transfer->Stage_.begin(),
                           transfer->Stage_.begin() + static_cast<std::ptrdiff_t>(transfer->StageHead_));
    transfer->StageHead_ = 0;
  }
  transfer->Stage_.insert(transfer->Stage_.end(), data, data + length);
  transfer->HeadersDone_ = true;
  transfer->LastActivityMs_ = NowMs();
  return length;
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  CurlTransfer* transfer = static_cast<CurlTransfer*>(self);
  size_t length = size * count;
  transfer->LastActivityMs_ = NowMs();
  bool blankLine = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
  if (blankLine) {
    long code = 0;
    curl_easy_getinfo(transfer->Easy_, CURLINFO_RESPONSE_CODE, &code);
    // An interim 1xx response is followed by the final one.
    if (code >= 200) {
      transfer->Status_ = static_cast<uint32_t>(code);
      transfer->HeadersDone_ = true;
    }
  }
  return length;
}

void CurlTransfer::Drive() {
  int running = 0;
  curl_multi_perform(Multi_, &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi_, &queued)) {
    // libcurl reports the end only once, so it is recorded in Done_ and Result_ for later calls.
    if (message->msg == CURLMSG_DONE && message->easy_handle == Easy_) {
      Done_ = true;
      Result_ = message->data.result;
    }
  }
}

bool CurlTransfer::RequestSent() const {
  if (HeadersDone_) return true;
  long requestSize = 0;
  curl_easy_getinfo(Easy_, CURLINFO_REQUEST_SIZE, &requestSize);
  if (requestSize == 0) return false;
  // Through a proxy the tunnel's request counts too: a secure request is
  // sent only once the server's certificate has been accepted.
  curl_off_t handshakeDone = 0;
  curl_easy_getinfo(Easy_, CURLINFO_APPCONNECT_TIME_T, &handshakeDone);
  return !Secure_ || handshakeDone > 0;
}

uint32_t CurlTransfer::FinishedError() const {
  // Reached when the transfer ended before the awaited condition held; a clean end then means the
  // response lacked what was expected.
  return Result_ == CURLE_OK ? HttpError::InvalidServerResponse : HttpErrorFromCurl(Result_);
}

template <typename Ready>
bool CurlTransfer::WaitUntil(Ready ready, int64_t idleMs, uint32_t* error) {
  // Restarted for each wait, so time the caller spent between calls does not count as idle.
  LastActivityMs_ = NowMs();
  for (;;) {
    Drive();
    // Tested before Done_, so data that arrived together with a failure is still delivered.
    if (ready()) return true;
    if (Done_) {
      *error = FinishedError();
      return false;
    }
    int64_t waited = NowMs() - LastActivityMs_;
    if (waited >= idleMs) {
      *error = HttpError::Timeout;
      return false;
    }
    // With 30000 ms allowed and 29900 passed, the slice is 100 ms rather than 200.
    int slice = static_cast<int>(std::min(idleMs - waited, PollSliceMs));
    curl_multi_poll(Multi_, nullptr, 0, slice, nullptr);
  }
}

bool CurlTransfer::Send(uint32_t* error) {
  if (Multi_ == nullptr || Easy_ == nullptr) {
    *error = HttpError::OutOfMemory;
    return false;
  }
  if (Added_) {
    *error = HttpError::IncorrectHandleState;
    return false;
  }
  // Set only now because the first AddHeader changes the list's head from null.
  curl_easy_setopt(Easy_, CURLOPT_HTTPHEADER, Headers_);
  if (curl_multi_add_handle(Multi_, Easy_) != CURLM_OK) {
    *error = HttpError::OutOfMemory;
    return false;
  }
  Added_ = true;
  // The connect time-out is libcurl's own; the send time-out follows it.
  int64_t limit = static_cast<int64_t>(Timeouts_.ConnectMs) + Timeouts_.SendMs;
  return WaitUntil([this] { return RequestSent() || (Done_ && Result_ == CURLE_OK); }, limit, error);
}

bool CurlTransfer::ReceiveHeaders(uint32_t* error) {
  if (!Added_) {
    *error = HttpError::IncorrectHandleState;
    return false;
  }
  return WaitUntil([this] { return HeadersDone_; }, Timeouts_.ReceiveMs, error);
}

bool CurlTransfer::WaitForData(uint32_t* available, uint32_t* error) {
  if (!HeadersDone_) {
    *error = HttpError::IncorrectHandleState;
    return false;
  }
  if (Staged() == 0) {
    // Only a clean end counts as the end of the body. After a failure the staged bytes are still
    // handed out, and the error follows once the stage is empty.
    if (Done_ && Result_ == CURLE_OK) {
      *available = 0;
      return true;
    }
    if (!WaitUntil([this] { return Staged() > 0 || (Done_ && Result_ == CURLE_OK); }, Timeouts_.ReceiveMs, error)) {
      return false;
    }
  }
  // Stops early when a round adds nothing, the stage is full or the transfer ends, so a fast
  // server cannot hold the caller here.
  for (int round = 0; round < DrainRounds && !Done_ && !Paused_; ++round) {
    size_t before = Staged();
    curl_multi_poll(Multi_, nullptr, 0, 0, nullptr);
    Drive();
    if (Staged() == before) break;
  }
  *available = static_cast<uint32_t>(Staged());
  return true;
}

bool CurlTransfer::Read(void* buffer, uint32_t size, uint32_t* read, uint32_t* error) {
  *read = 0;
  if (size == 0) return true;
  if (Staged() == 0) {
    uint32_t available = 0;
    if (!WaitForData(&available, error)) return false;
    if (available == 0) return true;
  }
  size_t count = std::min<size_t>(size, Staged());
  memcpy(buffer, Stage_.data() + StageHead_, count);
  StageHead_ += count;
  if (StageHead_ == Stage_.size()) {
    Stage_.clear();
    StageHead_ = 0;
  }
  // Resuming at half the limit, 32768 bytes, leaves room for several chunks instead of pausing
  // again after each small read.
  if (Paused_ && Staged() <= StageLimit / 2) {
    // Cleared before the resume, because curl_easy_pause may call OnBody at once and that may set
    // it again.
    Paused_ = false;
    LastActivityMs_ = NowMs();
    curl_easy_pause(Easy_, CURLPAUSE_CONT);
  }
  *read = static_cast<uint32_t>(count);
  return true;
}
