// An agent's schedule as the "$AssistInfo" item holds it: the 102-byte
// agent information structure (after the item's type word), little-endian:
//   0 uint16 version (1)      2 uint16 trigger type     4 uint16 search type
//   6 uint16 interval type    8 uint16 interval         10 uint32 first time value
//   14 uint32 second time value; the rest is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t AssistInfoLength = 102;

struct DxlSchedule {
  uint16_t Trigger = 0;
  uint16_t Search = 0;
  uint16_t IntervalType = 0;
  uint16_t Interval = 0;
  uint32_t First = 0;
  uint32_t Second = 0;
};

// The 102 bytes of the structure (without the type word).
std::vector<unsigned char> EncodeAssistInfo(const DxlSchedule& schedule);
