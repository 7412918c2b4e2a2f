/*
 * Turns the texts of DXL values into engine values and lays numbers, times and list headers out as
 * little-endian bytes. The parsers report malformed input by returning false, and apart from
 * DecodeBase64, which clears and fills its output as it goes, they write their result only once
 * the whole text has been accepted. Most trim surrounding whitespace first, but a universal ID
 * must be exactly its 32 digits. The date check reuses the full date-time parser, so both follow
 * the same rules.
 */
#include "engine/dxl/DxlValues.h"

#include <charconv>
#include <cstring>

#include "engine/store/TimeDates.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// What a byte is in base64: its digit value, or one of these.
constexpr unsigned char Base64Space = 64;
// The markers lie at 64 and above, so one comparison with Base64Space tells digits from everything
// else.
constexpr unsigned char Base64Pad = 65;
constexpr unsigned char Base64Invalid = 255;

struct Base64Table {
  unsigned char Of[256];
  // Built at compile time: all bytes start invalid, then the alphabet is filled in, so 'B' gives
  // 1, 'b' 27 and '7' 59.
  constexpr Base64Table() : Of() {
    for (int c = 0; c < 256; ++c) Of[c] = Base64Invalid;
    for (int i = 0; i < 26; ++i) {
      Of['A' + i] = static_cast<unsigned char>(i);
      Of['a' + i] = static_cast<unsigned char>(26 + i);
    }
    for (int i = 0; i < 10; ++i) Of['0' + i] = static_cast<unsigned char>(52 + i);
    Of[static_cast<unsigned char>('+')] = 62;
    Of[static_cast<unsigned char>('/')] = 63;
    Of[static_cast<unsigned char>('=')] = Base64Pad;
    for (char c : {' ', '\t', '\n', '\r'}) Of[static_cast<unsigned char>(c)] = Base64Space;
  }
};

constexpr Base64Table Base64{};

// Reads exactly n decimal digits at *text, advancing it.
bool Digits(std::string_view* text, size_t n, int* out) {
  if (text->size() < n) return false;
  int value = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = (*text)[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Nothing is changed before this point, so a failed call leaves both the text and the result as
  // they were.
  text->remove_prefix(n);
  *out = value;
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int y, int m, int d) {
  // Counts years from March, which puts the leap day at the end of a year. For 1970-01-01 y
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Subtracting 399 makes the division round down below zero: January of year 0 gives y = -1, and
  // so era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, because it indexes the table; ParseDxlDateTime tests it first in the
// same condition.
int DaysInMonth(int y, int m) {
  static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : Days[m - 1];
}

void AppendLe(std::vector<unsigned char>* value, uint64_t bits, int bytes) {
  for (int i = 0; i < bytes; ++i) value->push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

}  // namespace

bool DecodeBase64(std::string_view text, std::vector<unsigned char>* out) {
  out->clear();
  // Room for the largest possible result, since the loop writes through a bare pointer: 7
  // characters reserve 6 bytes and decode to at most 5. The vector is cut to its real length at
  // the end.
  out->resize(text.size() / 4 * 3 + 3);
  unsigned char* write = out->data();
  uint32_t accumulator = 0;
  int bits = 0;
  size_t padding = 0;
  size_t symbols = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = in + text.size();
  while (in < end) {
    // Whole groups of four digits on a group boundary, the common case, go
    // three bytes at a time; anything else takes the byte-wise path below.
    if (bits == 0 && padding == 0) {
      while (end - in >= 4) {
        const unsigned a = Base64.Of[in[0]], b = Base64.Of[in[1]], c = Base64.Of[in[2]], d = Base64.Of[in[3]];
        // A digit has no bit from 64 upwards and each marker has one, so a single comparison on
        // the combined value checks all four.
        if ((a | b | c | d) >= Base64Space) break;
        const uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
        write[0] = static_cast<unsigned char>(group >> 16);
        write[1] = static_cast<unsigned char>(group >> 8);
        write[2] = static_cast<unsigned char>(group);
        write += 3;
        symbols += 4;
        in += 4;
      }
      if (in == end) break;
    }
    unsigned char digit = Base64.Of[*in++];
    if (digit < Base64Space) {
      // A digit after padding is refused, so "=" can only stand at the end.
      if (padding > 0) return false;
      ++symbols;
      // Old high bits fall off the 32-bit value without harm, as only the lowest few are still
      // needed. For "TQ==" the digits 19 and 16 make 1232; 1232 >> 4 gives the byte 77 and leaves
      // four zero bits.
      accumulator = (accumulator << 6) | digit;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        *write++ = static_cast<unsigned char>(accumulator >> bits);
      }
    } else if (digit == Base64Pad) {
      ++padding;
      ++symbols;
    } else if (digit == Base64Invalid) {
      return false;
    }
  }
  out->resize(static_cast<size_t>(write - out->data()));
  // Padding counts as symbols, so "TQ=" fails with three of them. Empty text passes and gives no
  // bytes.
  if (symbols % 4 != 0 || padding > 2) return false;
  // The bits left over must be the zero fill of the last group.
  return (accumulator & ((1u << bits) - 1)) == 0;
}

bool ParseDxlNumber(std::string_view text, double* out) {
  text = Trim(text);
  // from_chars takes no leading plus, so it is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping early is a failure too: "12x" is not read as 12.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

bool ParseDxlDateTime(std::string_view text, TimeDate* out) {
  text = Trim(text);
  int year, month, day, hour, minute, second, hundredths = 0;
  if (!Digits(&text, 4, &year) || !Digits(&text, 2, &month) || !Digits(&text, 2, &day)) return false;
  if (text.empty() || text.front() != 'T') return false;
  text.remove_prefix(1);
  if (!Digits(&text, 2, &hour) || !Digits(&text, 2, &minute) || !Digits(&text, 2, &second)) return false;
  if (!text.empty() && text.front() == ',') {
    text.remove_prefix(1);
    if (!Digits(&text, 2, &hundredths)) return false;
  }
  int zoneMinutes = 0;
  if (!text.empty()) {
    char sign = text.front();
    text.remove_prefix(1);
    if (sign == 'Z') {
      if (!text.empty()) return false;
    } else if (sign == '+' || sign == '-') {
      int zh = 0, zm = 0;
      if (!Digits(&text, 2, &zh)) return false;
      // The minutes of the zone may be missing, but one stray digit is an error.
      if (!text.empty() && !Digits(&text, 2, &zm)) return false;
      if (!text.empty() || zh > 23 || zm > 59) return false;
      zoneMinutes = (sign == '+' ? 1 : -1) * (zh * 60 + zm);
    } else {
      return false;
    }
  }
  // The month is tested before the day, as DaysInMonth relies on it. A second of 60 is refused.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  // The zone is taken off to reach UTC: 12:00 at +0530 has zoneMinutes 330 and becomes 06:30.
  int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                    static_cast<int64_t>(zoneMinutes) * 60;
  *out = store::TimeFromUnixHundredths(seconds * 100 + hundredths);
  return true;
}

bool IsDxlDateOrTimeOnly(std::string_view text) {
  text = Trim(text);
  TimeDate ignored{};
  // The missing half is filled in with a fixed one and the whole is parsed: "T093000Z" is tested
  // as "19700101T093000Z".
  if (!text.empty() && text.front() == 'T') return ParseDxlDateTime("19700101" + std::string(text), &ignored);
  return text.size() == 8 && ParseDxlDateTime(std::string(text) + "T000000", &ignored);
}

bool ParseHex16(std::string_view text, uint16_t* out) {
  text = Trim(text);
  // from_chars does not know the prefix. "0x" alone keeps it and then fails at the "x".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return false;
  // Wider than the result, so that 10000 is seen as too large and refused instead of wrapping to
  // 0.
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) return false;
  *out = static_cast<uint16_t>(value);
  return true;
}

bool ParseDxlUnid(std::string_view text, UniversalId* out) {
  if (text.size() != 32) return false;
  uint32_t words[4];
  for (int w = 0; w < 4; ++w) {
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
      char c = text[w * 8 + i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return false;
      value = (value << 4) | static_cast<uint32_t>(digit);
    }
    words[w] = value;
  }
  // The text is the File part then the Note part, each high word first.
  out->File[1] = words[0];
  // The high word comes first in the text but has index 1 in memory, so the first eight digits are
  // File[1] and the last eight Note[0].
  out->File[0] = words[1];
  out->Note[1] = words[2];
  out->Note[0] = words[3];
  return true;
}

void AppendNumber(std::vector<unsigned char>* value, double number) {
  uint64_t bits = 0;
  // Copies the double's bits into an integer, so that AppendLe fixes the byte order.
  memcpy(&bits, &number, sizeof(bits));
  AppendLe(value, bits, 8);
}

void AppendTime(std::vector<unsigned char>* value, const TimeDate& time) {
  AppendLe(value, time.Words[0], 4);
  AppendLe(value, time.Words[1], 4);
}

// Three entries and one range pair give 03 00 01 00.
std::vector<unsigned char> ListHeader(uint16_t count, uint16_t ranges) {
  std::vector<unsigned char> value;
  AppendLe(&value, count, 2);
  AppendLe(&value, ranges, 2);
  return value;
}

// The inverse of the <nonxmlchar/> that the writer makes. Signs and surrogates are refused, while
// code 0 is accepted and appends a zero byte. Code 8364 (0x20AC) becomes E2 82 AC.
bool AppendCharacterCode(std::string* text, std::string_view code) {
  code = Trim(code);
  uint32_t value = 0;
  auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
  if (code.empty() || error != std::errc() || end != code.data() + code.size()) return false;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  if (value < 0x80) {
    text->push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    text->push_back(static_cast<char>(0xC0 | (value >> 6)));
    text->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    text->push_back(static_cast<char>(0xE0 | (value >> 12)));
    text->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    text->push_back(static_cast<char>(0xF0 | (value >> 18)));
    text->push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
  return true;
}
