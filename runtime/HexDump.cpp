// A block of bytes as message lines: a framed header, rows of 16, a footer.
#include <cstdio>
#include <cstring>

#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

constexpr size_t FrameWidth = 75;
constexpr const char* DumpLabel = "Summary Buffer";

// The same text frames both ends of the dump, with only the edge word changing. It is padded with
// dashes to 75 columns, and a longer text is left at its own length.
void LogFrame(ExecEnvironment* env, const char* edge, const void* data, int32_t length, int32_t statusNumber) {
  char line[512];
  std::snprintf(line, sizeof line, "+---- %s of Dump: %s -------------- %i (0x%.4x) bytes @%p --------------", edge,
                DumpLabel, length, static_cast<unsigned>(length), data);
  size_t used = std::strlen(line);
  while (used < FrameWidth) line[used++] = '-';
  line[used] = '\0';
  env->LogMessage(line, statusNumber);
}

void AppendHex(char* out, const unsigned char* bytes) {
  // Each byte takes three characters and a terminator that the next byte overwrites, so eight
  // bytes need 8 * 3 + 1 = 25 characters.
  for (int i = 0; i < 8; ++i) std::snprintf(out + 3 * i, 4, "%02X ", bytes[i]);
}

void AppendChars(char* out, const unsigned char* bytes) {
  // A space (32) falls outside the range and shows as a dot, which keeps blanks visible.
  for (int i = 0; i < 8; ++i) out[i] = (bytes[i] >= 33 && bytes[i] <= 126) ? static_cast<char>(bytes[i]) : '.';
  out[8] = '\0';
}

}  // namespace

int LogHexDump(ExecEnvironment* env, const void* data, int32_t length, int32_t statusNumber) {
  LogFrame(env, "Start", data, length, statusNumber);
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // A length of 20 gives rows at offsets 0 and 16. The second copies 4 bytes, and its other 12
  // stay zero and print as "00" and dots. A length of zero or less leaves just the two frame
  // lines.
  for (int32_t offset = 0; offset < length; offset += 16) {
    unsigned char row[16] = {};
    int32_t count = length - offset < 16 ? length - offset : 16;
    std::memcpy(row, bytes + offset, static_cast<size_t>(count));
    char firstHex[25], lastHex[25], firstChars[9], lastChars[9];
    AppendHex(firstHex, row);
    AppendHex(lastHex, row + 8);
    AppendChars(firstChars, row);
    AppendChars(lastChars, row + 8);
    char line[512];
    std::snprintf(line, sizeof line, "%04X: %s  %s :%s %s", static_cast<unsigned>(offset), firstHex, lastHex,
                  firstChars, lastChars);
    env->LogMessage(line, statusNumber);
  }
  LogFrame(env, "End", data, length, statusNumber);
  return 1;
}
