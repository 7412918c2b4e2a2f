/*
 * Computes a SHA-256 digest of bytes taken in call order, returned as lowercase hex. Add digests
 * on the calling thread until the running total exceeds InlineBytes, then copies pieces to a
 * bounded queue that one worker drains. While the worker runs, Context_ and Failed_ are its alone
 * and Lock_ guards the queue, so Hex and the destructor join it before touching them.
 */
#include "engine/sign/ContentDigest.h"

#include <openssl/evp.h>

#include <system_error>

namespace {
// Pieces queued at most: the caller waits for the thread beyond them.
constexpr size_t MaxQueued = 16;
}  // namespace

ContentDigest::ContentDigest() : Context_(EVP_MD_CTX_new()) {
  Failed_ = Context_ == nullptr || EVP_DigestInit_ex(Context_, EVP_sha256(), nullptr) != 1;
}

ContentDigest::~ContentDigest() {
  Stop();
  EVP_MD_CTX_free(Context_);
}

void ContentDigest::Update(const void* bytes, size_t length) {
  if (!Failed_ && length > 0) Failed_ = EVP_DigestUpdate(Context_, bytes, length) != 1;
}

void ContentDigest::Add(const void* bytes, size_t length) {
  if (length == 0 || Over_) return;
  Added_ += length;
  // Earlier bytes are already in Context_ when the worker starts, so the order holds. If no thread
  // starts, the next Add tries again.
  if (!Worker_.joinable() && Added_ > InlineBytes) {
    try {
      Worker_ = std::thread(&ContentDigest::Work, this);
    } catch (const std::system_error&) {
      // No thread to be had: the rest is digested here as the rest before.
    }
  }
  if (!Worker_.joinable()) {
    Update(bytes, length);
    return;
  }
  const auto* begin = static_cast<const unsigned char*>(bytes);
  std::unique_lock<std::mutex> lock(Lock_);
  Changed_.wait(lock, [this] { return Queue_.size() < MaxQueued; });
  std::vector<unsigned char> piece;
  // A digested piece's buffer is reused to spare an allocation.
  if (!Spare_.empty()) {
    piece = std::move(Spare_.back());
    Spare_.pop_back();
  }
  piece.assign(begin, begin + length);
  Queue_.push_back(std::move(piece));
  Changed_.notify_all();
}

void ContentDigest::Work() {
  std::unique_lock<std::mutex> lock(Lock_);
  for (;;) {
    Changed_.wait(lock, [this] { return !Queue_.empty() || Stopping_; });
    // Stopping_ ends the loop only once the queue is empty, so pieces queued before Stop still
    // count.
    if (Queue_.empty()) return;
    std::vector<unsigned char> piece = std::move(Queue_.front());
    Queue_.pop_front();
    Changed_.notify_all();
    lock.unlock();
    Update(piece.data(), piece.size());
    lock.lock();
    Spare_.push_back(std::move(piece));
  }
}

void ContentDigest::Stop() {
  if (!Worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(Lock_);
    Stopping_ = true;
  }
  Changed_.notify_all();
  Worker_.join();
}

std::string ContentDigest::Hex() {
  Stop();
  Over_ = true;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (Failed_ || EVP_DigestFinal_ex(Context_, digest, &length) != 1) {
    Failed_ = true;
    return std::string();
  }
  // The context is finalized now, so a second call returns an empty string.
  Failed_ = true;
  static const char Digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += Digits[digest[i] >> 4];
    hex += Digits[digest[i] & 15];
  }
  return hex;
}
