// The SHA-256 digest of a stream of bytes taken in pieces, shown as 64
// lower-case hexadecimal digits: what a design manifest's SHA256 attribute
// holds for a DXL file, and what a design note records of the DXL it came from.
// Past its first InlineBytes a stream is digested on a thread of its own
// while the caller goes on with the bytes, a few pieces behind it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct evp_md_ctx_st;

class ContentDigest {
 public:
  // A stream this long is digested where it is given: a thread costs more
  // than the digest of a small document.
  static constexpr size_t InlineBytes = 1u << 20;

  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  // Takes the bytes (a copy of them, once the thread has started).
  void Add(const void* bytes, size_t length);
  // The digest of every byte added; "" when the digest could not be taken.
  // The digest is over once it is read.
  std::string Hex();

 private:
  // Digests on whichever thread holds the context.
  void Update(const void* bytes, size_t length);
  void Work();
  // Waits for the thread to digest what is queued, and ends it.
  void Stop();

  // The context and Failed_ belong to the thread while it runs.
  evp_md_ctx_st* Context_;
  bool Failed_ = false;
  bool Over_ = false;  // Hex has been read
  uint64_t Added_ = 0;
  std::thread Worker_;
  // The pieces the thread has yet to digest, at most MaxQueued (guarded by Lock_).
  std::mutex Lock_;
  std::condition_variable Changed_;
  std::deque<std::vector<unsigned char>> Queue_;
  std::vector<std::vector<unsigned char>> Spare_;  // buffers of pieces digested, to reuse
  bool Stopping_ = false;
};
