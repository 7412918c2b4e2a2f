// The runtime environment handed to every part of the program: the settings,
// the platform, the target database, the run's user names, the last status
// and the clock. Construction starts the runtime and opens or creates the
// target database; Shutdown undoes it.
#pragma once

#include <cstdint>

#include "runtime/RunSettings.h"
#include "platform/NotesTypes.h"
#include "platform/Platform.h"

struct ErrorPackageTable;

class ExecEnvironment {
 public:
  ExecEnvironment(int argc, char** argv, RunSettings* settings, const Platform& platform);
  virtual ~ExecEnvironment();
  ExecEnvironment(const ExecEnvironment&) = delete;
  ExecEnvironment& operator=(const ExecEnvironment&) = delete;

  int32_t Initialised = 0;
  int32_t ServerIdentity = 0;
  RunSettings* Settings = nullptr;
  DbHandle RepositoryDatabase = 0;
  int64_t* StartClock = nullptr;
  char UserName[257] = {};
  char AbbreviatedUserName[257] = {};
  char CommonUserName[257] = {};
  TimeDate StartTime = {};
  const ErrorPackageTable* PackageTable = nullptr;
  int32_t NotesStarted = 0;

  // The eight virtual operations, in slot order.
  virtual uint16_t GetLastStatus(int32_t unused);
  virtual intptr_t Reserved2(intptr_t first, intptr_t second);
  virtual int Reserved3(intptr_t first, intptr_t second);
  // Writes one line (scrubbing "%" in text itself); always 1.
  virtual int LogMessage(char* text, const TimeDate* timeStamp, int32_t statusNumber);
  virtual void Reserved5();
  virtual int LogStartTime(intptr_t unused, int32_t statusNumber);
  virtual int Reserved7();
  virtual void SetLastStatus(uint16_t code, int32_t statusNumber);

  // LogMessage without a time stamp, the form every caller uses.
  int LogMessage(char* text, int32_t statusNumber = 0) { return LogMessage(text, nullptr, statusNumber); }

  // Milliseconds since the runtime was initialised, on the monotonic clock.
  int32_t ElapsedMilliseconds();

  int Initialise(int argc, char** argv);
  int DetermineUserName();
  int Shutdown();

  // A program memory block of size bytes, or 0 after KVR0112E.
  MemHandle AllocateBlock(uint32_t size, int32_t statusNumber);
  // The same handle resized, or 0 after KVR0113E with the block freed.
  MemHandle ResizeBlock(MemHandle block, uint32_t size, int32_t statusNumber);
  void ReportPanic(const char* reason);

  // The universal ID of an open note as 32 hexadecimal digits.
  int GetNoteUNID(NoteHandle note, char* text);
  void GetUNIDString(const UniversalId* unid, char* text);

  NotesApi& Notes() const { return *Platform_.Notes; }
  HttpApi& Http() const { return *Platform_.Http; }
  SystemApi& System() const { return *Platform_.System; }
  LineSink& Lines() const { return *Platform_.Lines; }

 private:
  // Opens or creates the target database (between KVR0067T and KVR0068T).
  int OpenTargetDatabase();

  Platform Platform_;
  uint16_t LastStatus_ = 0;
};
