/*
 * Keeps one error code per thread, 0 until that thread sets one.
 */
#include "platform/posix/ThreadLastError.h"

namespace {
thread_local uint32_t LastErrorCode = 0;
}  // namespace

uint32_t ThreadLastError() { return LastErrorCode; }

void SetThreadLastError(uint32_t code) { LastErrorCode = code; }
