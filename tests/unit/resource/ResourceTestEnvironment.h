// The runtime as the resource loader tests need it: the program's
// ExecEnvironment over the in-memory Notes fake (its memory calls can be
// made to fail), the real POSIX services (whose resources come from this
// folder's resources/) and the real HTTP client with short time-outs (its
// calls can be made to fail), with the lines logged after its start kept.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/StatusText.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FaultInjectingHttpApi.h"
#include "tests/support/FaultInjectingNotesApi.h"
#include "tests/support/KeptLines.h"

class ResourceTestEnvironment {
 public:
  // trustedCertificates: a PEM file the HTTP client trusts besides the system's store.
  // 1.5 s without data ends a transfer: the stall cases end soon, and a
  // loaded machine never pauses a server that answers for that long.
  explicit ResourceTestEnvironment(int32_t logLevel = LogLevel::Debug, const std::string& trustedCertificates = "")
      : Curl(System, HttpTimeouts{2000, 2000, 1500}, trustedCertificates) {
    Settings.LogLevel = logLevel;
    char program[] = "tesseld";
    char* argv[] = {program, nullptr};
    Environment_ = std::make_unique<ExecEnvironment>(1, argv, &Settings, Platform{&Notes, &Http, &System, &Written});
    Written.Forget();
  }

  ExecEnvironment* Env() { return Environment_.get(); }

  // Lines logged since the environment started, every address a line
  // prints ("@0x...") as "@ADDR", up to the first call: later calls give
  // the same lines.
  std::vector<std::string> Lines() {
    if (!Taken_) {
      Captured_ = Written.Take();
      Taken_ = true;
      static const std::regex address("@0x[0-9a-fA-F]+");
      for (std::string& line : Captured_) line = std::regex_replace(line, address, "@ADDR");
    }
    return Captured_;
  }

  // The status line that follows a failed Notes call with that status.
  std::string StatusLine(NotesStatus status) {
    char line[512];
    FormatStatusText(status, Env(), line);
    return line;
  }

  TestRunSettings Settings;
  FakeNotesApi Fake;
  FaultInjectingNotesApi Notes{&Fake};
  PosixSystemApi System;
  CurlHttpApi Curl;
  FaultInjectingHttpApi Http{&Curl, &System};
  KeptLines Written;

 private:
  std::unique_ptr<ExecEnvironment> Environment_;
  bool Taken_ = false;
  std::vector<std::string> Captured_;
};

// A fresh directory for a test's files, removed with what it holds.
class TestDirectory {
 public:
  TestDirectory() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/resource-XXXXXX";
    Path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TestDirectory() {
    for (const std::string& file : Files_) unlink(file.c_str());
    rmdir(Path_.c_str());
  }
  // Writes a file of that name and content; its full path.
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = Path_ + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
    Files_.push_back(path);
    return path;
  }

 private:
  std::string Path_;
  std::vector<std::string> Files_;
};

// How many file descriptors the process has open.
inline int OpenFileCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

// The bytes of the test server's pattern: byte i is i % 251.
inline std::string Pattern(size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += static_cast<char>(i % 251);
  return out;
}
