// The runtime environment's small services: the virtual slots of its record,
// the clock, memory blocks and the panic report.
#include <cstdio>

#include "platform/NotesApi.h"
#include "platform/SystemApi.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

uint16_t ExecEnvironment::GetLastStatus(int32_t) { return LastStatus_; }

// Hands back its first argument unchanged. Like the other reserved operations, it keeps its place
// in the slot order.
intptr_t ExecEnvironment::Reserved2(intptr_t first, intptr_t) { return first; }

int ExecEnvironment::Reserved3(intptr_t, intptr_t) { return 1; }

void ExecEnvironment::Reserved5() {}

int ExecEnvironment::LogStartTime(intptr_t, int32_t statusNumber) {
  IntlFormat intl;
  Notes().InternationalSettings(&intl);
  const TimeTextFormat format = {0, 0, 2, 2};
  char text[82] = {};
  uint16_t length = 0;
  // A failed conversion still produces the line, with an empty time in it.
  if (StatusCode(Notes().TimeToText(&intl, &format, &StartTime, text, sizeof text, &length)) != 0) {
    text[0] = '\0';
  } else {
    // The returned length is capped at 81, the last index of the buffer, before the terminator is
    // written.
    text[length < sizeof text ? length : sizeof text - 1] = '\0';
  }
  char line[512];
  std::snprintf(line, sizeof line, "KVR0106I: The runtime was started at: %s.", text);
  Notes().ConsoleLine(line, statusNumber);
  return LogMessage(line, statusNumber);
}

int ExecEnvironment::Reserved7() { return 1; }

// Holds one code at a time: a later call replaces it, and 0 clears it.
void ExecEnvironment::SetLastStatus(uint16_t code, int32_t) { LastStatus_ = code; }

int32_t ExecEnvironment::ElapsedMilliseconds() {
  if (StartClock == nullptr) return 0;
  // Subtracted in 64 bits and then narrowed, so the result can express up to 2147483647 ms, a
  // little under 25 days.
  return static_cast<int32_t>(System().MonotonicMilliseconds() - *StartClock);
}

MemHandle ExecEnvironment::AllocateBlock(uint32_t size, int32_t statusNumber) {
  MemHandle block = 0;
  NotesStatus status = Notes().MemAlloc(MemTypeProgram, size, &block);
  if (StatusCode(status) != 0) {
    LogMessageF(this, statusNumber, "KVR0112E: Failed to allocate a %i byte memory buffer.", static_cast<int>(size));
    LogStatusText(this, status, statusNumber);
    return 0;
  }
  return block;
}

MemHandle ExecEnvironment::ResizeBlock(MemHandle block, uint32_t size, int32_t statusNumber) {
  NotesStatus status = Notes().MemRealloc(block, size);
  if (StatusCode(status) != 0) {
    LogMessageF(this, statusNumber, "KVR0113E: Failed to reallocate a %i byte memory buffer.",
                static_cast<int>(size));
    LogStatusText(this, status, statusNumber);
    // The old block is released here, so after a result of 0 the caller must neither use nor free
    // its handle.
    Notes().MemFree(block);
    return 0;
  }
  return block;
}

// Only writes the message and returns; stopping the work is left to the caller. The module, line
// and thread in the text are constants, so the reason is what tells one report from another.
void ExecEnvironment::ReportPanic(const char* reason) {
  LogMessageF(this, 0, "KVR0111S: **PANIC** in module '%s' at line %i, Reason: '%s' in Thread: %i.",
              "Tessled - Main", 191, reason, 0);
}
