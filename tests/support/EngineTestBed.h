// A fresh data directory (NOTESDATA) per test, removed afterwards, and an
// Engine started on it. The tests of the engine and of tesseldb derive
// their fixtures from EngineTestBed.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDataDir.h"

class EngineTestBed : public ::testing::Test {
 protected:
  void SetUp() override {
    Directory = std::make_unique<TempDataDir>(TempDataDir::Unmade{});
    ASSERT_FALSE(Directory->Path().empty());
    Root = Directory->Root();
    DataDir = Directory->Path();
    StartEngine();
  }

  void TearDown() override {
    if (Notes) {
      Notes->RuntimeTerminate();
      Notes.reset();
    }
    Directory.reset();
  }

  void StartEngine() {
    Notes = std::make_unique<Engine>();
    ASSERT_EQ(Notes->RuntimeStart(0, nullptr), 0);
  }

  // Ends the engine as a process would and starts a new one on the same
  // data directory: what was saved must be read back from the files.
  void RestartEngine() {
    Notes->RuntimeTerminate();
    Notes.reset();
    StartEngine();
  }

  void WriteIni(const std::string& text) { std::ofstream(DataDir + "/notes.ini") << text; }

  // A new database at path, open.
  DbHandle CreateAndOpen(const char* path) {
    EXPECT_EQ(Notes->DbCreate(path, 0xFF01, false, 0x0804, 0, 0), 0);
    DbHandle db = 0;
    EXPECT_EQ(Notes->DbOpen(path, &db), 0);
    return db;
  }

  struct KilledChild {
    char Signal = 0;      // what the child signalled; 0 when it never did
    bool Killed = false;  // false when it ended by itself first
  };
  // Runs work in a child process with a started engine of its own, and kills
  // it with SIGKILL delayUs after work calls ready(byte): a process that dies
  // where it stands. Once work returns, the child waits to be killed.
  KilledChild KillChildWhenReady(const std::function<void(Engine&, const std::function<void(char)>&)>& work,
                                 useconds_t delayUs = 0) {
    KilledChild outcome;
    int ready[2];
    if (pipe(ready) != 0) return outcome;
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      Engine engine;
      if (engine.RuntimeStart(0, nullptr) != 0) _exit(2);
      work(engine, [&](char byte) {
        if (write(ready[1], &byte, 1) != 1) _exit(3);
      });
      pause();
      _exit(0);
    }
    close(ready[1]);
    if (child > 0) {
      if (read(ready[0], &outcome.Signal, 1) != 1) outcome.Signal = 0;
      if (outcome.Signal != 0) usleep(delayUs);
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      outcome.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    close(ready[0]);
    return outcome;
  }

  // Runs the built tesseldb on the data directory: its exit code and lines.
  ProgramRunResult RunTool(const std::vector<std::string>& arguments, StandardError errors = StandardError::Dropped) {
    return RunBuiltProgram("tesseldb", arguments, DataDir, errors);
  }

  void ExpectNothingOpen() {
    EXPECT_EQ(Notes->OpenHandleCount(), 0u);
    EXPECT_EQ(Notes->OpenBlockCount(), 0u);
    EXPECT_EQ(Notes->OpenTransactionCount(), 0u);
  }

  std::unique_ptr<TempDataDir> Directory;
  std::string Root;  // holds the data directory; a test may make what it needs here
  std::string DataDir;
  std::unique_ptr<Engine> Notes;
};
