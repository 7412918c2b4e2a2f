// The time-outs of the HTTP client. The program sets none, so these defaults
// apply: 60 s to connect, 30 s to send the request, 30 s without data while
// receiving. A time-out fails the call with HttpError::Timeout.
//
// The environment variable TESSELD_HTTP_TIMEOUT_MS, when it holds a positive
// number of milliseconds, replaces all three (a test setting, so that a
// stalled test server ends a run quickly).
#pragma once

#include <cstdint>

struct HttpTimeouts {
  uint32_t ConnectMs = 60000;
  uint32_t SendMs = 30000;
  uint32_t ReceiveMs = 30000;
};

// The defaults, or the environment's setting.
HttpTimeouts HttpTimeoutsFromEnvironment();
