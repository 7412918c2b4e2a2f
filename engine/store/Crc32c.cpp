/*
 * Computes CRC-32C eight bytes at a time, with the SSE4.2 instruction where the processor has it
 * and otherwise with tables. Crc32c inverts the checksum on the way in and out, and both routines
 * work on the inverted value. They must agree for all input, since the machine decides which one
 * runs.
 */
#include "engine/store/Crc32c.h"

#include <array>
#include <cstring>

namespace store {

namespace {

constexpr uint32_t Polynomial = 0x82F63B78;  // 0x1EDC6F41 reflected

// Slicing by 8: Tables[k][b] is the checksum of byte b followed by k zeros.
struct Tables {
  std::array<std::array<uint32_t, 256>, 8> Of{};
  Tables() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t crc = b;
      // The subtraction gives all ones when the low bit is set and zero otherwise, so Polynomial
      // is applied without a branch.
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (Polynomial & (0u - (crc & 1)));
      Of[0][b] = crc;
    }
    for (uint32_t b = 0; b < 256; ++b)
      for (size_t k = 1; k < 8; ++k) Of[k][b] = (Of[k - 1][b] >> 8) ^ Of[0][Of[k - 1][b] & 0xFF];
  }
};

uint32_t InSoftware(const unsigned char* p, size_t n, uint32_t crc) {
  // Built at the first call; C++ makes that initialization thread-safe.
  static const Tables tables;
  const auto& t = tables.Of;
  for (; n >= 8; p += 8, n -= 8) {
    // The words are taken least significant byte first on any host.
    uint32_t low = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
          static_cast<uint32_t>(p[3]) << 24;
    uint32_t high = static_cast<uint32_t>(p[4]) | static_cast<uint32_t>(p[5]) << 8 | static_cast<uint32_t>(p[6]) << 16 |
           static_cast<uint32_t>(p[7]) << 24;
    // The running checksum is 32 bits wide, so it meets only the first four bytes. Byte p[0] has
    // seven bytes after it, hence t[7].
    low ^= crc;
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; n > 0; ++p, --n) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Compiled for SSE4.2 whatever the build's target, so it may run only after HasHardware says yes.
__attribute__((target("sse4.2"))) uint32_t InHardware(const unsigned char* p, size_t n, uint32_t crc) {
  uint64_t wide = crc;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    // memcpy, because p need not be aligned.
    memcpy(&word, p, 8);
    wide = __builtin_ia32_crc32di(wide, word);
  }
  auto narrow = static_cast<uint32_t>(wide);
  for (; n > 0; ++p, --n) narrow = __builtin_ia32_crc32qi(narrow, *p);
  return narrow;
}

bool HasHardware() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}
#endif

}  // namespace

uint32_t Crc32c(const unsigned char* bytes, size_t length, uint32_t crc) {
  // Undoes the inversion of the previous piece's result, which is what lets pieces chain; with
  // length 0 crc comes back unchanged.
  crc = ~crc;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (HasHardware()) return ~InHardware(bytes, length, crc);
#endif
  return ~InSoftware(bytes, length, crc);
}

}  // namespace store
