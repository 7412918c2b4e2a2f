/*
 * Replaces the default time-outs by an environment setting, ignoring one that is empty, zero, over
 * 32 bits or not wholly a number.
 */
#include "platform/posix/HttpTimeouts.h"

#include <cstdlib>

HttpTimeouts HttpTimeoutsFromEnvironment() {
  HttpTimeouts timeouts;
  const char* setting = getenv("TESSELD_HTTP_TIMEOUT_MS");
  if (setting == nullptr || *setting == '\0') return timeouts;
  char* end = nullptr;
  unsigned long value = strtoul(setting, &end, 10);
  if (*end != '\0' || value == 0 || value > 0xFFFFFFFFul) return timeouts;
  uint32_t ms = static_cast<uint32_t>(value);
  timeouts.ConnectMs = ms;
  timeouts.SendMs = ms;
  timeouts.ReceiveMs = ms;
  // 1500 ms gives 2 s.
  timeouts.LowSpeedSeconds = static_cast<uint32_t>((value + 999) / 1000);
  return timeouts;
}
