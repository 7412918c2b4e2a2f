// A fresh data directory (NOTESDATA) per test, removed afterwards, and an
// Engine started on it. Tests of the engine core derive their fixtures
// from EngineTestBed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Engine.h"

class EngineTestBed : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tesseld-engine-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Root = std::filesystem::canonical(pattern).string();
    DataDir = Root + "/data";
    setenv("NOTESDATA", DataDir.c_str(), 1);
    StartEngine();
  }

  void TearDown() override {
    if (Notes) {
      Notes->RuntimeTerminate();
      Notes.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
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

  DbHandle CreateAndOpen(const char* path) {
    EXPECT_EQ(Notes->DbCreate(path, 0xFF01, false, 0x0804, 0, 0), 0);
    DbHandle db = 0;
    EXPECT_EQ(Notes->DbOpen(path, &db), 0);
    return db;
  }

  void ExpectNothingOpen() {
    EXPECT_EQ(Notes->OpenHandleCount(), 0u);
    EXPECT_EQ(Notes->OpenBlockCount(), 0u);
    EXPECT_EQ(Notes->OpenTransactionCount(), 0u);
  }

  std::string Root;
  std::string DataDir;
  std::unique_ptr<Engine> Notes;
};
