/*
 * Lays out a 4-byte header (total length, field count), then a pair of 16-bit lengths for each
 * field, then each name followed directly by its type word and value.
 */
#include "tests/support/SummaryBufferBuilder.h"

#include <cstring>

namespace {
void Put16(std::vector<unsigned char>& out, size_t at, uint16_t value) { std::memcpy(out.data() + at, &value, 2); }
}  // namespace

std::vector<unsigned char> BuildSummary(const std::vector<SummaryField>& fields) {
  std::vector<unsigned char> out(4 + 4 * fields.size());
  Put16(out, 2, static_cast<uint16_t>(fields.size()));
  for (size_t i = 0; i < fields.size(); ++i) {
    Put16(out, 4 + 4 * i, static_cast<uint16_t>(fields[i].Name.size()));
    // The type word counts as part of the value: 5 bytes are recorded as 7.
    Put16(out, 6 + 4 * i, static_cast<uint16_t>(fields[i].Value.size() + 2));
  }
  for (const SummaryField& field : fields) {
    out.insert(out.end(), field.Name.begin(), field.Name.end());
    out.push_back(static_cast<unsigned char>(field.Type & 0xFF));
    out.push_back(static_cast<unsigned char>(field.Type >> 8));
    out.insert(out.end(), field.Value.begin(), field.Value.end());
  }
  // The total is known only now. One field with a 4-byte name and a 3-byte value gives 4 + 4 + 4 +
  // 2 + 3 = 17.
  Put16(out, 0, static_cast<uint16_t>(out.size()));
  return out;
}
