// Text and time. The platform's text is UTF-8, and so is our LMBCS: a
// translation copies. Times are UTC (see store/TimeDates.h).
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/store/TimeDates.h"

namespace {
constexpr char PlatformCharset[] = "UTF-8";
}

const void* Engine::NlsInfo() { return PlatformCharset; }

NotesStatus Engine::TranslateToLmbcs(const void* nls, uint16_t, const char* in, uint16_t inLength, char* out,
                                     uint16_t outLength, uint16_t* resultLength) {
  if (nls == nullptr || in == nullptr || out == nullptr) return EngineErr::InvalidArgument;
  size_t n = inLength == 0xFFFF ? strlen(in) : strnlen(in, inLength);
  // A text cut short would be a different text: refuse it instead.
  if (n > outLength) return EngineErr::BufferTooSmall;
  memcpy(out, in, n);
  if (n < outLength) out[n] = '\0';
  if (resultLength != nullptr) *resultLength = static_cast<uint16_t>(n);
  return 0;
}

void Engine::InternationalSettings(IntlFormat* out) {
  if (out != nullptr) memset(out->Bytes, 0, sizeof out->Bytes);
}

NotesStatus Engine::TimeToText(const IntlFormat*, const TimeTextFormat*, const TimeDate* time, char* out,
                               uint16_t size, uint16_t* length) {
  if (time == nullptr || out == nullptr || size == 0) return EngineErr::InvalidArgument;
  std::string text = store::TimeText(*time);
  if (text.size() >= size) return EngineErr::BufferTooSmall;
  memcpy(out, text.c_str(), text.size() + 1);
  if (length != nullptr) *length = static_cast<uint16_t>(text.size());
  return 0;
}

int Engine::TimeCompare(const TimeDate* a, const TimeDate* b) {
  int64_t x = store::TimeOrdinal(*a);
  int64_t y = store::TimeOrdinal(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
