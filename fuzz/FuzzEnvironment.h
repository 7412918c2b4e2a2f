// The runtime as a fuzz target needs it: the program's ExecEnvironment over
// the in-memory Notes fake and the fake system services, with the HTTP
// client the target brings, made once per process and kept for every input.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/LineSink.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"

class HttpApi;

class FuzzEnvironment {
 public:
  // http may be null for a target that reaches no URL.
  explicit FuzzEnvironment(HttpApi* http, int32_t logLevel = LogLevel::Debug);
  FuzzEnvironment(const FuzzEnvironment&) = delete;
  FuzzEnvironment& operator=(const FuzzEnvironment&) = delete;

  ExecEnvironment* Env() { return Environment_.get(); }

  TestRunSettings Settings;
  FakeNotesApi Notes;
  FakeSystemApi System;
  // The program logs every line, and a fuzz run needs none of them
  // (libFuzzer reports on standard error).
  DroppedLines Lines;

 private:
  std::unique_ptr<ExecEnvironment> Environment_;
};
