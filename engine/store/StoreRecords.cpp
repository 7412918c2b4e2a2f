/*
 * Turns each record type into a byte vector and back through one pair of 32-bit helpers, so the
 * byte order is set in a single place. Every EncodeRecord appends words with PutU32, and every
 * DecodeRecord goes through GetWords, which checks the size before it writes a word.
 */
#include "engine/store/StoreRecords.h"

namespace store {

namespace {

void PutU32(RecordBytes& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// The casts come before the shifts: a plain byte would promote to int, and 0x80 << 24 does not fit
// there.
uint32_t GetU32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// Decodes count 32-bit words into words when bytes holds exactly them.
bool GetWords(const RecordBytes& bytes, uint32_t* words, size_t count) {
  // Longer input is refused as well as shorter: for count 2, only 8 bytes pass.
  if (bytes.size() != count * 4) return false;
  for (size_t i = 0; i < count; ++i) words[i] = GetU32(bytes.data() + i * 4);
  return true;
}

}  // namespace

RecordBytes EncodeRecord(uint32_t value) {
  RecordBytes out;
  PutU32(out, value);
  return out;
}

RecordBytes EncodeRecord(int64_t value) {
  RecordBytes out;
  // Shifting the unsigned form keeps negative numbers exact: -1 becomes eight 0xFF bytes, low word
  // first.
  auto bits = static_cast<uint64_t>(value);
  PutU32(out, static_cast<uint32_t>(bits));
  PutU32(out, static_cast<uint32_t>(bits >> 32));
  return out;
}

RecordBytes EncodeRecord(const TimeDate& value) {
  RecordBytes out;
  for (uint32_t word : value.Words) PutU32(out, word);
  return out;
}

RecordBytes EncodeRecord(const UniversalId& value) {
  RecordBytes out;
  for (uint32_t word : value.File) PutU32(out, word);
  for (uint32_t word : value.Note) PutU32(out, word);
  return out;
}

RecordBytes EncodeRecord(const VersionRecord& value) {
  RecordBytes out;
  for (uint32_t field : value.Field) PutU32(out, field);
  return out;
}

bool DecodeRecord(const RecordBytes& bytes, uint32_t* out) { return GetWords(bytes, out, 1); }

bool DecodeRecord(const RecordBytes& bytes, int64_t* out) {
  uint32_t words[2];
  if (!GetWords(bytes, words, 2)) return false;
  *out = static_cast<int64_t>(static_cast<uint64_t>(words[1]) << 32 | words[0]);
  return true;
}

bool DecodeRecord(const RecordBytes& bytes, TimeDate* out) { return GetWords(bytes, out->Words, 2); }

bool DecodeRecord(const RecordBytes& bytes, UniversalId* out) {
  // Decoded into a local array first, then split as File and Note in the order the encoder wrote
  // them.
  uint32_t words[4];
  if (!GetWords(bytes, words, 4)) return false;
  *out = UniversalId{{words[0], words[1]}, {words[2], words[3]}};
  return true;
}

bool DecodeRecord(const RecordBytes& bytes, VersionRecord* out) { return GetWords(bytes, out->Field, 10); }

}  // namespace store
