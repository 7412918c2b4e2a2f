// The engine's TimeDate encoding: word 0 is hundredths of a second since
// midnight UTC, word 1 the Julian day number in its low 24 bits (the upper
// byte, the zone, is 0: every time is kept in UTC).
#pragma once

#include <cstdint>
#include <string>

#include "platform/NotesTypes.h"

namespace store {

constexpr uint32_t JulianDayOfUnixEpoch = 2440588;

// Hundredths of a second since 1970-01-01 00:00 UTC <-> TimeDate.
TimeDate TimeFromUnixHundredths(int64_t hundredths);
int64_t UnixHundredthsFromTime(const TimeDate& time);
// The time as one ordered number, for comparisons and SQL columns.
int64_t TimeOrdinal(const TimeDate& time);
TimeDate TimeFromOrdinal(int64_t ordinal);
// "2026-12-18 09:37:40 UTC".
std::string TimeText(const TimeDate& time);

}  // namespace store
