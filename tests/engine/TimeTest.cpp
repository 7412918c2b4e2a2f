/*
 * Takes times through the engine's conversions to text, back and against each other, and short
 * strings through its character translation. Times are built from hundredths of a second since
 * 1970 by the store's helpers, so expected values can be given as plain numbers. The three tests
 * share no state beyond the fixture's engine.
 */
#include <cstring>

#include "engine/EngineErrors.h"
#include "engine/store/TimeDates.h"
#include "tests/support/EngineTestBed.h"

namespace {

class TimeTest : public EngineTestBed {};

TEST_F(TimeTest, TimesReadAsUtcText) {
  struct Case {
    int64_t Seconds;
    const char* Text;
  } cases[] = {{0, "1970-01-01 00:00:00 UTC"},
               {951782400, "2000-02-29 00:00:00 UTC"},
               {1797586660, "2026-12-18 09:37:40 UTC"},
               {-86400, "1969-12-31 00:00:00 UTC"}};
  for (const Case& c : cases) {
    // The helpers count hundredths while the table holds seconds: 951782400 becomes 95178240000,
    // which needs the 64-bit type.
    TimeDate t = store::TimeFromUnixHundredths(c.Seconds * 100);
    IntlFormat intl;
    Notes->InternationalSettings(&intl);
    TimeTextFormat format{0, 0, 2, 2};
    char text[81];
    uint16_t length = 0;
    ASSERT_EQ(Notes->TimeToText(&intl, &format, &t, text, sizeof text, &length), 0);
    EXPECT_STREQ(text, c.Text);
    EXPECT_EQ(length, strlen(c.Text));
    // The way back must be exact before 1970 too: -86400 seconds has to return as -8640000.
    EXPECT_EQ(store::UnixHundredthsFromTime(t), c.Seconds * 100);
  }
}

TEST_F(TimeTest, CurrentTimeNeverRepeatsAndComparesInOrder) {
  TimeDate a{}, b{}, wildcard{};
  Notes->CurrentTime(&a);
  Notes->CurrentTime(&b);
  Notes->WildcardTime(&wildcard);
  // Strictly less, so two calls in a row must differ even when the clock has not moved on between
  // them.
  EXPECT_LT(Notes->TimeCompare(&a, &b), 0);
  EXPECT_GT(Notes->TimeCompare(&b, &a), 0);
  EXPECT_EQ(Notes->TimeCompare(&a, &a), 0);
  EXPECT_LT(Notes->TimeCompare(&wildcard, &a), 0);
  // A later day with an earlier time of day is still later.
  TimeDate evening = store::TimeFromUnixHundredths(86400 * 100 - 1);
  // The first hundredth of 2 January 1970, 8640000, one after evening's 8639999.
  TimeDate morning = store::TimeFromUnixHundredths(86400 * 100);
  EXPECT_LT(Notes->TimeCompare(&evening, &morning), 0);
}

TEST_F(TimeTest, TranslationCopiesAndRefusesToCut) {
  const void* nls = Notes->NlsInfo();
  ASSERT_NE(nls, nullptr);
  char out[8];
  uint16_t length = 0;
  // With 0xFFFF as the length the text is taken up to its terminator, here 4 bytes.
  ASSERT_EQ(Notes->TranslateToLmbcs(nls, 0x0102, "Main", 0xFFFF, out, 7, &length), 0);
  EXPECT_STREQ(out, "Main");
  EXPECT_EQ(length, 4);
  ASSERT_EQ(Notes->TranslateToLmbcs(nls, 0x0102, "Mainframe", 3, out, 7, &length), 0);
  EXPECT_STREQ(out, "Mai");
  // These 15 characters exceed the 7 allowed, so the call fails instead of giving a shortened
  // text.
  EXPECT_EQ(StatusCode(Notes->TranslateToLmbcs(nls, 0x0102, "Too long for it", 0xFFFF, out, 7, &length)),
            EngineErr::BufferTooSmall);
}

}  // namespace
