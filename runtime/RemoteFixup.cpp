// A remote database that needs a fixup: the server's Fixup task is started
// through its console, then the database is opened again every five seconds
// until it is usable.
#include <cstdio>
#include <cstring>

#include "platform/NotesApi.h"
#include "platform/SystemApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

// The length of one pause between two attempts to open the database.
constexpr uint32_t PauseMilliseconds = 5000;
// Bounds the sleeps in one pause, the first included, so that a clock that stands still cannot
// hold the loop forever.
constexpr int MaxSleepsPerPause = 1001;
// The count is tested with "greater than" before each pause, so 61 pauses, about 305 seconds, pass
// before the timeout is reported. The limit below works the same way, with 121 pauses or about 605
// seconds.
constexpr int MaxWaitingPauses = 60;
constexpr int MaxProgressPauses = 120;

// Records the code as the last status and returns the null handle, so that a failing path can do
// both in one return.
DbHandle Fail(ExecEnvironment* env, NotesStatus code, int32_t statusNumber) {
  env->SetLastStatus(code, statusNumber);
  return 0;
}

}  // namespace

// Sleeps again when a sleep ends early. If the first returns after 3000 ms, a second full sleep
// follows, and the pause may then last about 8000 ms.
void PollPause(ExecEnvironment* env) {
  int32_t started = env->ElapsedMilliseconds();
  env->System().Sleep(PauseMilliseconds);
  for (int sleeps = 1; env->ElapsedMilliseconds() - started < static_cast<int32_t>(PauseMilliseconds) &&
                       sleeps < MaxSleepsPerPause;
       ++sleeps) {
    env->System().Sleep(PauseMilliseconds);
  }
}

// Runs in three stages: send the console command, probe until the fixup is over, then open the
// database for the caller. The caller owns the returned handle; 0 means failure, with the reason
// in the last status.
DbHandle FixupRemoteDatabase(ExecEnvironment* env, const char* netPath, int32_t statusNumber) {
  NotesApi& notes = env->Notes();
  TimeDate requested;
  // Taken before the command is sent, because a fixup counts as this one only if its time stamp is
  // later.
  notes.CurrentTime(&requested);
  LogMessageF(env, statusNumber, "KVR0107I: The remote database will be fixed up using the current time.");

  char server[256], file[256];
  NotesStatus status = notes.NetPathSplit(netPath, server, sizeof server, file, sizeof file);
  if (StatusCode(status) != 0) {
    LogMessageF(env, statusNumber, "KVR0080E: Unable to parse database path '%s'.", netPath);
    LogStatusText(env, status, statusNumber);
    return Fail(env, StatusCode(status), statusNumber);
  }
  char command[512];
  std::snprintf(command, sizeof command, "load Fixup %s -J -F", file);
  MemHandle reply = 0;
  status = notes.ConsoleCommand(server, command, &reply);
  if (StatusCode(status) != 0) {
    LogMessageF(env, statusNumber, "KVR0081E: An error was detected issuing the '%s' command to '%s'.", command,
                server);
    LogStatusText(env, status, statusNumber);
    return Fail(env, StatusCode(status), statusNumber);
  }
  const char* replyText = static_cast<const char*>(notes.MemLock(reply));
  // A reply that cannot be locked is logged as empty text; it does not stop the fixup.
  LogVerboseF(env, statusNumber, "KVR0082I: %s>> %s.", server, replyText != nullptr ? replyText : "");
  notes.MemUnlock(reply);
  notes.MemFree(reply);

  // Waiting for the fixup to take effect and waiting for a running one have separate budgets.
  // Neither is reset, so progress pauses used here also count in the final loop.
  int waitingPauses = 0, progressPauses = 0;
  // Once a running fixup has been seen, a later successful open is taken as its end and the time
  // stamp is not consulted.
  bool inProgress = false;
  DbHandle db = 0;
  while (true) {
    status = notes.DbOpen(netPath, &db);
    NotesStatus code = StatusCode(status);
    if (code == Err::FixupInProgress) {
      inProgress = true;
      if (progressPauses > MaxProgressPauses) {
        LogMessageF(env, statusNumber, "KVR0083E: Fixup progress timeout limit has been exceeded.");
        return Fail(env, Err::NeedsFixup, statusNumber);
      }
      PollPause(env);
      ++progressPauses;
      continue;
    }
    // The database is still marked as needing a fixup, so the requested one has not yet done its
    // work.
    if (code == Err::NeedsFixup) {
      if (waitingPauses > MaxWaitingPauses) {
        LogMessageF(env, statusNumber, "KVR0087E: Fixup timeout limit has been exceeded.");
        return Fail(env, Err::NeedsFixup, statusNumber);
      }
      PollPause(env);
      ++waitingPauses;
      continue;
    }
    if (code != 0) {
      LogMessageF(env, statusNumber, "KVR0084E: Unable to re-open remote database database '%s'.", netPath);
      LogStatusText(env, status, statusNumber);
      return Fail(env, code, statusNumber);
    }
    // The database opened without a fixup ever being seen at work. It may have finished between
    // two probes or not have begun, and only the time stamp can tell.
    if (!inProgress) {
      TimeDate lastFixup;
      if (!ReadLastFixupTime(env, db, &lastFixup, statusNumber)) {
        LogMessageF(env, statusNumber, "KVR0086E: Unable to get the latest fixup timestamp.");
        notes.DbClose(db);
        return Fail(env, Err::NeedsFixup, statusNumber);
      }
      // The probe's handle is closed before any pause, so the database is not held open during the
      // wait.
      notes.DbClose(db);
      LogDatabaseTimes(env, &lastFixup, statusNumber);
      // Done once the database's last fixup lies after the request; an older one is not this fixup.
      if (notes.TimeCompare(&lastFixup, &requested) <= 0) {
        // Shares its budget with the wait for a database that still needs a fixup.
        if (waitingPauses > MaxWaitingPauses) {
          LogMessageF(env, statusNumber, "KVR0087E: Fixup timeout limit has been exceeded.");
          return Fail(env, Err::NeedsFixup, statusNumber);
        }
        PollPause(env);
        ++waitingPauses;
        continue;
      }
    } else {
      notes.DbClose(db);
    }
    LogMessageF(env, statusNumber, "KVR0085I: Fixup has completed for database '%s' on '%s'.", file, server);
    break;
  }

  // This open is the one handed to the caller. Only a fixup in progress is waited for; any other
  // status, including a need for a fixup, ends the attempt.
  while (true) {
    status = notes.DbOpen(netPath, &db);
    if (StatusCode(status) == Err::FixupInProgress) {
      if (progressPauses > MaxProgressPauses) {
        LogMessageF(env, statusNumber, "KVR0083E: Fixup progress timeout limit has been exceeded.");
        return Fail(env, Err::NeedsFixup, statusNumber);
      }
      PollPause(env);
      ++progressPauses;
      continue;
    }
    if (StatusCode(status) != 0) {
      LogMessageF(env, statusNumber, "KVR0088E: Unable to fixup database '%s'.", netPath);
      LogStatusText(env, status, statusNumber);
      return Fail(env, StatusCode(status), statusNumber);
    }
    // Clears whatever status an earlier failed open may have left.
    env->SetLastStatus(0, statusNumber);
    return db;
  }
}

// Returns 1 only when the item was found, and writes out only then. The summary handle is released
// on both outcomes.
int ReadLastFixupTime(ExecEnvironment* env, DbHandle db, TimeDate* out, int32_t statusNumber) {
  NotesApi& notes = env->Notes();
  MemHandle summary = 0;
  NotesStatus status = GetFileSummary(env, db, &summary, statusNumber);
  if (StatusCode(status) != 0) {
    LogMessageF(env, statusNumber, "KVR0089E: Unable to get the DB Summary Buffer for the database.");
    LogStatusText(env, status, statusNumber);
    return 0;
  }
  const void* buffer = notes.MemLock(summary);
  uint16_t type = 0, length = 0;
  const void* value = nullptr;
  bool found = buffer != nullptr && notes.SummaryLocate(buffer, "$LASTFIXUP", &type, &value, &length);
  if (!found) {
    LogMessageF(env, statusNumber, "KVR0090E: Unable to locate the last fixup timestamp in the DB Summary Buffer.");
  } else {
    *out = TimeDate{};
    // The value points into the locked summary, so it is copied before the unlock. The copy is
    // capped at the size of the target, and a shorter value leaves the rest zero.
    std::memcpy(out, value, length < sizeof *out ? length : sizeof *out);
  }
  notes.MemUnlock(summary);
  notes.MemFree(summary);
  return found ? 1 : 0;
}

void LogDatabaseTimes(ExecEnvironment* env, const TimeDate* fixupTime, int32_t statusNumber) {
  NotesApi& notes = env->Notes();
  IntlFormat intl;
  notes.InternationalSettings(&intl);
  const TimeTextFormat format = {0, 0, 2, 2};
  char text[82];
  uint16_t length = 0;
  // This line is informational, so a time that cannot be converted is left out without a message.
  if (StatusCode(notes.TimeToText(&intl, &format, fixupTime, text, sizeof text, &length)) != 0) return;
  text[length < sizeof text ? length : sizeof text - 1] = '\0';
  LogMessageF(env, statusNumber, "KVR0093I: Latest Database Fixup Timestamp: %s (%.8X:%.8X).", text,
              static_cast<unsigned>(fixupTime->Words[1]), static_cast<unsigned>(fixupTime->Words[0]));
}
