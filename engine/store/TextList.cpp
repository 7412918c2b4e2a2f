/*
 * Converts between a list of strings and its packed bytes. The count alone tells where the texts
 * begin, so decoding walks the lengths and the texts side by side.
 */
#include "engine/store/TextList.h"

#include <cstdint>

namespace store {

std::vector<unsigned char> EncodeTextList(const std::vector<std::string>& texts) {
  std::vector<unsigned char> out;
  auto put16 = [&out](size_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  };
  put16(texts.size());
  for (const std::string& t : texts) put16(t.size());
  for (const std::string& t : texts) out.insert(out.end(), t.begin(), t.end());
  return out;
}

bool DecodeTextList(const unsigned char* value, size_t length, std::vector<std::string>* out) {
  out->clear();
  if (length < 2) return false;
  size_t count = value[0] | (value[1] << 8);
  // With a count of 2 the texts start at 2 + 2 * 2 = 6; the check below also covers the loop's
  // reads of the lengths.
  size_t pos = 2 + 2 * count;
  if (pos > length) return false;
  for (size_t i = 0; i < count; ++i) {
    size_t len = value[2 + 2 * i] | (value[3 + 2 * i] << 8);
    if (pos + len > length) return false;
    out->emplace_back(reinterpret_cast<const char*>(value + pos), len);
    pos += len;
  }
  return true;
}

}  // namespace store
