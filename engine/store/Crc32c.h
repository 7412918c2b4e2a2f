// CRC-32C (the Castagnoli polynomial, reflected, as storage formats use
// it): the checksum a value kept outside the database file is read back
// against. The processor's own instruction where it has one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace store {

// The checksum of bytes, continuing from crc (0 for the first piece):
// Crc32c(b, Crc32c(a, 0)) is the checksum of a then b.
uint32_t Crc32c(const unsigned char* bytes, size_t length, uint32_t crc = 0);

}  // namespace store
