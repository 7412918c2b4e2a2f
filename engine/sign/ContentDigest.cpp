/*
 * Feeds bytes into an OpenSSL SHA-256 context and gives the result as hexadecimal text; Failed_
 * records the first error and turns later calls into no-ops.
 */
#include "engine/sign/ContentDigest.h"

#include <openssl/evp.h>

ContentDigest::ContentDigest() : Context_(EVP_MD_CTX_new()) {
  Failed_ = Context_ == nullptr || EVP_DigestInit_ex(Context_, EVP_sha256(), nullptr) != 1;
}

ContentDigest::~ContentDigest() { EVP_MD_CTX_free(Context_); }

void ContentDigest::Add(const void* bytes, size_t length) {
  if (!Failed_ && length > 0) Failed_ = EVP_DigestUpdate(Context_, bytes, length) != 1;
}

std::string ContentDigest::Hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (Failed_ || EVP_DigestFinal_ex(Context_, digest, &length) != 1) {
    Failed_ = true;
    return std::string();
  }
  // Ends the digest: Add now does nothing and a second Hex gives "", since the finished context
  // must not be used again.
  Failed_ = true;
  static const char Digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += Digits[digest[i] >> 4];
    hex += Digits[digest[i] & 15];
  }
  return hex;
}
