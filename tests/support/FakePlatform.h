// The platform of fakes that runtime tests run on, with settings the test sets directly.
#pragma once

#include <cstdio>

#include "runtime/RunSettings.h"
#include "platform/Platform.h"
#include "tests/support/FakeNotesApi.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/KeptLines.h"

class TestRunSettings final : public RunSettings {
 public:
  TestRunSettings() { SetDefaults(); }
  int SetDefaults() override {
    Proceed = 1;
    Valid = 1;
    CreateDatabase = 1;
    LogLevel = LogLevel::Normal;
    std::snprintf(TargetDbName, sizeof TargetDbName, "%s", "apps/crm.nsf");
    return 1;
  }
  int ParseCommandLine(int, char**) override { return 1; }
  void ShowUsage() override {}
  void ReportSettings() override {}
};

struct FakePlatform {
  FakeNotesApi Notes;
  FakeSystemApi System;
  KeptLines Lines;
  Platform Get() { return Platform{&Notes, nullptr, &System, &Lines}; }
  // The functions of the fake Notes library, as the program looks them up.
  void ExportFunction(const char* name, void* function) { System.Functions[name] = function; }
};
