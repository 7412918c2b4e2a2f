/*
 * Converts times between TimeDate, hundredths since 1970, one sortable number and text. The upper
 * byte of word 1 is masked off throughout, so it never affects a result.
 */
#include "engine/store/TimeDates.h"

#include <cstdio>

namespace store {

namespace {
constexpr int64_t HundredthsPerDay = 8640000;
}

TimeDate TimeFromUnixHundredths(int64_t hundredths) {
  int64_t days = hundredths / HundredthsPerDay;
  int64_t rest = hundredths % HundredthsPerDay;
  // Division rounds toward zero, so times before 1970 leave a negative rest: -1 gives day 0 and
  // rest -1, corrected to day -1 and 8639999.
  if (rest < 0) {
    rest += HundredthsPerDay;
    --days;
  }
  TimeDate t{};
  t.Words[0] = static_cast<uint32_t>(rest);
  t.Words[1] = static_cast<uint32_t>(days + JulianDayOfUnixEpoch) & 0x00FFFFFFu;
  return t;
}

int64_t UnixHundredthsFromTime(const TimeDate& time) {
  int64_t days = static_cast<int64_t>(time.Words[1] & 0x00FFFFFFu) - JulianDayOfUnixEpoch;
  return days * HundredthsPerDay + time.Words[0];
}

// The day lies above the 32 bits of the time of day, so ordinals compare by day first.
int64_t TimeOrdinal(const TimeDate& time) {
  return (static_cast<int64_t>(time.Words[1] & 0x00FFFFFFu) << 32) | time.Words[0];
}

TimeDate TimeFromOrdinal(int64_t ordinal) {
  TimeDate t{};
  t.Words[0] = static_cast<uint32_t>(ordinal & 0xFFFFFFFF);
  t.Words[1] = static_cast<uint32_t>((ordinal >> 32) & 0x00FFFFFF);
  return t;
}

std::string TimeText(const TimeDate& time) {
  // Civil date from the Julian day number (Fliegel and Van Flandern).
  int64_t l = static_cast<int64_t>(time.Words[1] & 0x00FFFFFFu) + 68569;
  int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  int64_t j = 80 * l / 2447;
  int64_t day = l - 2447 * j / 80;
  // j counts months with March as 1, so l is 1 only for January and February, which move into the
  // next year. Day 2440588 gives n 68, i 69, j 11, and so 1970-01-01.
  l = j / 11;
  int64_t month = j + 2 - 12 * l;
  int64_t year = 100 * (n - 49) + i + l;
  uint32_t secs = time.Words[0] / 100;
  char buf[64];
  snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02u:%02u:%02u UTC", static_cast<long long>(year),
           static_cast<long long>(month), static_cast<long long>(day), secs / 3600, (secs / 60) % 60, secs % 60);
  return buf;
}

}  // namespace store
