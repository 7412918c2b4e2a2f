// The time-outs of the HTTP client. The program sets none, so these defaults
// apply: 60 s to connect, 30 s to send the request, 30 s without data while
// receiving, and a transfer that moves fewer than 1024 bytes a second for
// 30 s on end is given up, so that a server sending a trickle cannot hold a
// run for ever. A time-out fails the call with HttpError::Timeout.
//
// The environment variable TESSELD_HTTP_TIMEOUT_MS, when it holds a positive
// number of milliseconds, replaces the three time-outs and the slow
// transfer's period, rounded up to whole seconds (a test setting, so that a
// stalled test server ends a run quickly).
#pragma once

#include <cstdint>

struct HttpTimeouts {
  uint32_t ConnectMs = 60000;
  uint32_t SendMs = 30000;
  uint32_t ReceiveMs = 30000;
  uint32_t LowSpeedBytesPerSecond = 1024;
  uint32_t LowSpeedSeconds = 30;

  bool operator==(const HttpTimeouts&) const = default;
};

// The defaults, or the environment's setting.
HttpTimeouts HttpTimeoutsFromEnvironment();
