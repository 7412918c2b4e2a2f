// The texts of DXL values: base64, numbers, date-times and hexadecimal types.
#include <gtest/gtest.h>

#include "engine/dxl/DxlValues.h"
#include "engine/store/TimeDates.h"

namespace {

TEST(DxlValuesTest, Base64AcceptsPaddingAndWhitespaceOnly) {
  // In QR== the digits are 010000 and 010001: the first eight bits make the letter A and 0001 is
  // left over, so it is refused. In QQ== the leftover bits are 0000.
  const struct {
    const char* Text;
    bool Valid;
    std::vector<unsigned char> Bytes;
  } cases[] = {
      {"", true, {}},
      {"QQ==", true, {'A'}},
      {"QUI=", true, {'A', 'B'}},
      {" QU\nJD\t", true, {'A', 'B', 'C'}},
      {"QUJDRA==", true, {'A', 'B', 'C', 'D'}},
      {"QQ", false, {}},          // not a whole group
      {"QQ=", false, {}},
      {"Q===", false, {}},        // three padding characters
      {"QQ==QQ==", false, {}},    // padding in the middle
      {"QR==", false, {}},        // bits left over that are not zero
      {"QU-D", false, {}},        // not a base64 character
      {"QUJD\x80", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> out;
    EXPECT_EQ(DecodeBase64(c.Text, &out), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_EQ(out, c.Bytes) << c.Text;
    }
  }
}

// Long values go through whole groups at a time: what breaks a group (white
// space, padding, a wrong character) must be found wherever it falls.
TEST(DxlValuesTest, Base64OfLongValuesAtEveryBreak) {
  static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // A separate encoder, so the decoder is not checked against itself. The single byte 11 becomes
  // the group 0x0B0000, whose first two digits are 2 and 48, giving Cw== with two padding
  // characters.
  auto encode = [](const std::vector<unsigned char>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      uint32_t group = uint32_t(bytes[i]) << 16;
      if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) group |= bytes[i + 2];
      text += Digits[(group >> 18) & 63];
      text += Digits[(group >> 12) & 63];
      text += i + 1 < bytes.size() ? Digits[(group >> 6) & 63] : '=';
      text += i + 2 < bytes.size() ? Digits[group & 63] : '=';
    }
    return text;
  };
  // 48 bytes are exactly 16 groups of four digits, so 47, 48 and 49 bytes end with one, no and two
  // padding characters. The short lengths cover the same endings within a single group.
  for (size_t length : {0u, 1u, 2u, 3u, 47u, 48u, 49u, 50u}) {
    std::vector<unsigned char> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    const std::string text = encode(bytes);
    // The end of the text is included, so white space is also tried after the last group. Breaks
    // alternate between one and two characters, which shifts the digits behind them by different
    // amounts.
    for (size_t at = 0; at <= text.size(); ++at) {
      std::vector<unsigned char> out;
      std::string spaced = text;
      spaced.insert(at, at % 2 ? "\r\n" : " ");
      EXPECT_TRUE(DecodeBase64(spaced, &out)) << spaced;
      EXPECT_EQ(out, bytes) << spaced;
      if (at == text.size()) continue;
      std::string wrong = text;
      wrong[at] = '-';
      EXPECT_FALSE(DecodeBase64(wrong, &out)) << wrong;
      // The last group is left out because padding can be legal there: QUI= is a valid group, for
      // example.
      if (at + 4 < text.size()) {
        // Padding before the last group has digits after it.
        std::string padded = text;
        padded[at] = '=';
        EXPECT_FALSE(DecodeBase64(padded, &out)) << padded;
      }
    }
    std::vector<unsigned char> out;
    if (!text.empty() && text.back() == '=') {
      EXPECT_FALSE(DecodeBase64(text + "QUJD", &out)) << text;
    }
    // One extra digit either leaves an incomplete group or follows padding, and both are refused.
    EXPECT_FALSE(DecodeBase64(text + "Q", &out)) << text;
  }
}

TEST(DxlValuesTest, DateTimesWithZonesBecomeUtc) {
  // Expected times are in UTC. The offset is subtracted from the clock time: 01:00 at +01 is
  // second 0, and midnight at -0130 is second 5400, ninety minutes later. A text without a zone
  // counts as UTC.
  auto at = [](int64_t seconds, int hundredths) { return store::TimeFromUnixHundredths(seconds * 100 + hundredths); };
  const struct {
    const char* Text;
    bool Valid;
    TimeDate Time;
  } cases[] = {
      {"19700101T000000", true, at(0, 0)},
      {"19700101T000000,99Z", true, at(0, 99)},
      {" 19700101T010000+01 ", true, at(0, 0)},
      {"19700101T000000-0130", true, at(5400, 0)},
      {"20000229T120000", true, at(951825600, 0)},
      {"20260101T000000,5", false, {}},   // hundredths take two digits
      {"19000229T000000", false, {}},     // 1900 is no leap year
      {"20261301T000000", false, {}},
      {"20261201T240000", false, {}},
      {"20261201T000060", false, {}},
      {"20261201", false, {}},            // a date alone
      {"20261201T000000+1", false, {}},
      {"20261201T000000X", false, {}},
      {"20261201T000000Z1", false, {}},
  };
  for (const auto& c : cases) {
    TimeDate out{};
    EXPECT_EQ(ParseDxlDateTime(c.Text, &out), c.Valid) << c.Text;
    if (c.Valid) {
      // Compared as hundredths since 1970, so the check is on the instant and not on the words of
      // the TimeDate.
      EXPECT_EQ(store::UnixHundredthsFromTime(out), store::UnixHundredthsFromTime(c.Time)) << c.Text;
    }
  }
}

TEST(DxlValuesTest, NumbersAndHexadecimalTypes) {
  double number = 0;
  EXPECT_TRUE(ParseDxlNumber(" +1.5e2 ", &number));
  EXPECT_EQ(number, 150.0);
  EXPECT_TRUE(ParseDxlNumber("-0.25", &number));
  EXPECT_EQ(number, -0.25);
  // 0x10 and 12abc are texts the C library's strtod would read in whole or in part, so the parser
  // has to refuse hexadecimal and trailing characters explicitly.
  for (const char* bad : {"", " ", "1,5", "1.2.3", "0x10", "12abc", "--1"}) EXPECT_FALSE(ParseDxlNumber(bad, &number)) << bad;

  uint16_t type = 0;
  EXPECT_TRUE(ParseHex16("1000", &type));
  EXPECT_EQ(type, 0x1000);
  EXPECT_TRUE(ParseHex16("0x001a", &type));
  EXPECT_EQ(type, 0x001A);
  // 10000 would need 17 bits, and a bare 0x has no digits after its prefix.
  for (const char* bad : {"", "0x", "10000", "zz", "-1"}) EXPECT_FALSE(ParseHex16(bad, &type)) << bad;
}

}  // namespace
