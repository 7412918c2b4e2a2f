// The platform as the program sees it: each interface wrapped so that no
// exception of its implementation crosses it. An operation that runs out of
// memory (std::bad_alloc, std::length_error) fails as the interface reports
// failures: a NotesApi call with Err::OutOfMemory, an HttpApi call with
// false and HttpError::OutOfMemory as the last error; any other exception
// fails it with Err::UnexpectedFailure (HttpError::InvalidParameter). What
// returns no status returns nothing, 0, false or nullptr.
#pragma once

#include "platform/HttpApi.h"
#include "platform/NotesApi.h"
#include "platform/Platform.h"
#include "platform/SystemApi.h"

class NoThrowNotesApi final : public NotesApi {
 public:
  explicit NoThrowNotesApi(NotesApi& inner) : Inner_(inner) {}

  NOTES_API_OPERATIONS(PLATFORM_OVERRIDE)

 private:
  NotesApi& Inner_;
};

class NoThrowHttpApi final : public HttpApi {
 public:
  // Failures are reported as the last error of system.
  NoThrowHttpApi(HttpApi& inner, SystemApi& system) : Inner_(inner), System_(system) {}

  HTTP_API_OPERATIONS(PLATFORM_OVERRIDE)

 private:
  // What a call that threw gives, by the failure of its operation.
  template <class R>
  R FailedError(bool outOfMemory);
  template <class R>
  R FailedVoid(bool outOfMemory);
  template <class R>
  R FailedExpect(bool outOfMemory);

  HttpApi& Inner_;
  SystemApi& System_;
};

class NoThrowSystemApi final : public SystemApi {
 public:
  explicit NoThrowSystemApi(SystemApi& inner) : Inner_(inner) {}

  SYSTEM_API_OPERATIONS(PLATFORM_OVERRIDE)

 private:
  SystemApi& Inner_;
};

// The three wrapped, for a program that runs on platform; its lines go
// where platform's go (a line sink reports no failure).
struct NoThrowPlatform {
  explicit NoThrowPlatform(const Platform& platform)
      : Notes(*platform.Notes), Http(*platform.Http, *platform.System), System(*platform.System),
        Lines(platform.Lines) {}
  Platform Interfaces() { return Platform{&Notes, &Http, &System, Lines}; }

  NoThrowNotesApi Notes;
  NoThrowHttpApi Http;
  NoThrowSystemApi System;
  LineSink* Lines;
};
