// The runtime as the manifest and manager tests need it: the program's
// ExecEnvironment over the in-memory Notes fake and the real HTTP client, at a
// chosen logging level. Only the lines of what a test runs through Logged
// are given back; those of the start and the shutdown are not.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "platform/posix/CurlHttpApi.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/KeptLines.h"

// The fake, with two failures the tests choose.
class ManifestNotesApi : public FakeNotesApi {
 public:
  // When false, the build number query fails without an answer.
  bool BuildAnswers = true;
  NotesStatus DbBuildNumber(DbHandle db, uint16_t* build) override {
    return BuildAnswers ? FakeNotesApi::DbBuildNumber(db, build) : Unsupported;
  }

  // A resize to exactly this many bytes fails (0: none does).
  uint32_t FailResizeTo = 0;
  static constexpr NotesStatus ResizeFailure = 0x0117;
  NotesStatus MemRealloc(MemHandle block, uint32_t size) override {
    if (FailResizeTo != 0 && size == FailResizeTo) return ResizeFailure;
    return FakeNotesApi::MemRealloc(block, size);
  }

  // Importers: each one made gets the next handle; the ones deleted are kept.
  ImporterHandle NextImporter = 77;
  std::vector<ImporterHandle> DeletedImporters;
  NotesStatus DXLCreateImporter(ImporterHandle* out) override {
    *out = NextImporter++;
    return 0;
  }
  NotesStatus DXLSetImporterProperty(ImporterHandle, uint32_t, int32_t) override { return 0; }
  NotesStatus DXLDeleteImporter(ImporterHandle importer) override {
    DeletedImporters.push_back(importer);
    return 0;
  }
};

// The target database the environment creates.
constexpr const char* TargetDatabaseName = "design.nsf";

class ManifestTestEnvironment {
 public:
  explicit ManifestTestEnvironment(int32_t logLevel = LogLevel::Normal, int32_t traceFilter = 0) {
    Settings.LogLevel = logLevel;
    Settings.TraceFilter = traceFilter;
    std::snprintf(Settings.TargetDbName, sizeof Settings.TargetDbName, "%s", TargetDatabaseName);
    char program[] = "tesseld";
    char* argv[] = {program, nullptr};
    Environment_ = std::make_unique<ExecEnvironment>(1, argv, &Settings, Platform{&Notes, &Http, &System, &Written});
    Written.Forget();
  }

  ~ManifestTestEnvironment() {
    Manager_.reset();
    Environment_.reset();
  }

  ExecEnvironment* Env() { return Environment_.get(); }

  // The test's manager, made on first use with its construction lines left out.
  DesignManager& Manager() {
    if (!Manager_) {
      Manager_ = std::make_unique<DesignManager>(Env());
      Written.Forget();
    }
    return *Manager_;
  }

  // Runs work: the lines it logged.
  template <class Work>
  std::vector<std::string> Logged(Work&& work) {
    Written.Forget();
    work();
    return Written.Take();
  }

  TestRunSettings Settings;
  ManifestNotesApi Notes;
  FakeSystemApi System;
  CurlHttpApi Http{System};
  KeptLines Written;

 private:
  std::unique_ptr<ExecEnvironment> Environment_;
  std::unique_ptr<DesignManager> Manager_;
};

// A manifest text as the loader hands it over: the bytes, then two zero bytes.
inline std::string LoadedText(const std::string& bytes) { return bytes + std::string(2, '\0'); }
