// The SHA-256 digest of a stream of bytes taken in pieces, shown as 64
// lower-case hexadecimal digits: what a design manifest's SHA256 attribute
// holds for a DXL file, and what a design note records of the DXL it came from.
#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

class ContentDigest {
 public:
  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  void Add(const void* bytes, size_t length);
  // The digest of every byte added; "" when the digest could not be taken.
  // The digest is over once it is read.
  std::string Hex();

 private:
  evp_md_ctx_st* Context_;
  bool Failed_ = false;
};
