/*
 * Lays a schedule out as a zero-filled block, each field at its fixed offset, low byte first.
 */
#include "engine/dxl/DxlSchedule.h"

namespace {
// The caller keeps offset plus width inside the vector; 0x0102 at width 2 becomes 02 01.
void Put(std::vector<unsigned char>* bytes, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) (*bytes)[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}
}  // namespace

std::vector<unsigned char> EncodeAssistInfo(const DxlSchedule& schedule) {
  std::vector<unsigned char> bytes(AssistInfoLength, 0);
  Put(&bytes, 0, 1, 2);
  Put(&bytes, 2, schedule.Trigger, 2);
  Put(&bytes, 4, schedule.Search, 2);
  Put(&bytes, 6, schedule.IntervalType, 2);
  Put(&bytes, 8, schedule.Interval, 2);
  Put(&bytes, 10, schedule.First, 4);
  Put(&bytes, 14, schedule.Second, 4);
  return bytes;
}
