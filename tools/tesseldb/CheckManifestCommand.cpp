// check-manifest SOURCE [--verbose]: loads a design manifest from any
// resource source and parses it exactly as a run does (the program's own
// runtime environment, resource loader and parser), then shows what it
// holds, or the first problem with its line, the run's messages and a hint.
// Exit code 0: it parses; 1: it does not; 2: it cannot be loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "resource/SourceText.h"
#include "runtime/ExecEnvironment.h"
#include "tools/tesseldb/CheckManifest.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

// The settings of a check: no target database, the level of the lines kept.
class CheckSettings final : public RunSettings {
 public:
  std::string Source;

  int SetDefaults() override {
    Proceed = 1;
    Valid = 1;
    CreateDatabase = 0;
    LogLevel = LogLevel::Normal;
    TraceFilter = 0;
    return 1;
  }

  int ParseCommandLine(int argc, char** argv) override {
    CommandArguments arguments;
    if (!ParseArguments(argc, argv, {}, {"verbose"}, &arguments)) return 0;
    if (arguments.Positional.size() != 1) {
      ShowUsage();
      return 0;
    }
    Source = arguments.Positional[0];
    if (arguments.Has("verbose")) LogLevel = LogLevel::Verbose;
    return 1;
  }

  void ShowUsage() override { std::fprintf(stderr, "usage: tesseldb check-manifest SOURCE [--verbose]\n"); }

  void ReportSettings() override {
    char shown[256];
    MaskSourcePassword(Source.c_str(), shown, sizeof shown);
    std::printf("Checking the design manifest %s\n", shown);
  }
};

// The runtime environment of a run that keeps the lines it logs instead of writing them.
class CheckEnvironment final : public ExecEnvironment {
 public:
  using ExecEnvironment::ExecEnvironment;
  using ExecEnvironment::LogMessage;

  int LogMessage(char* text, const TimeDate*, int32_t) override {
    // As the run writes them: a "%" becomes a blank.
    for (char* c = text; *c != '\0'; ++c) {
      if (*c == '%') *c = ' ';
    }
    Lines.emplace_back(text);
    return 1;
  }

  std::vector<std::string> Lines;
};

// Keeps standard output shut while the environment starts and stops: it
// reports on the runtime and on the target database that a check does not have.
class QuietStandardOutput {
 public:
  QuietStandardOutput() {
    std::fflush(stdout);
    Saved_ = dup(STDOUT_FILENO);
    int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
      dup2(nowhere, STDOUT_FILENO);
      close(nowhere);
    }
  }
  ~QuietStandardOutput() {
    std::fflush(stdout);
    if (Saved_ >= 0) {
      dup2(Saved_, STDOUT_FILENO);
      close(Saved_);
    }
  }
  QuietStandardOutput(const QuietStandardOutput&) = delete;
  QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

 private:
  int Saved_ = -1;
};

class TextKeeper final : public ManifestTextObserver {
 public:
  explicit TextKeeper(ManifestCheck* check) : Check_(check) {}
  void ManifestTextLoaded(const char* text, uint32_t size) override {
    Check_->Loaded = true;
    Check_->Text.assign(text, size);
    while (!Check_->Text.empty() && Check_->Text.back() == '\0') Check_->Text.pop_back();
  }

 private:
  ManifestCheck* Check_;
};

}  // namespace

int CheckManifestCommand(Engine& engine, int argc, char** argv) {
  CheckSettings settings;
  settings.SetDefaults();
  if (!settings.ParseCommandLine(argc, argv)) return 2;
  settings.ReportSettings();

  PosixSystemApi system;
  CurlHttpApi http(system);
  char program[] = "tesseldb";
  char* arguments[] = {program, nullptr};
  std::unique_ptr<CheckEnvironment> environment;
  {
    QuietStandardOutput quiet;
    environment = std::make_unique<CheckEnvironment>(1, arguments, &settings, Platform{&engine, &http, &system});
  }
  environment->Lines.clear();

  ManifestCheck check;
  TextKeeper keeper(&check);
  int code = 0;
  {
    DesignManager manager(environment.get());
    manager.ObserveManifestText(&keeper);
    check.Parsed = manager.LoadManifest(settings.Source.c_str()) != 0;
    check.Line = manager.LastParsedLine();
    check.Messages = environment->Lines;

    if (check.Parsed) {
      char title[128];
      manager.GetDatabaseTitle(title);
      PrintManifestSummary(*manager.Manifest(), title);
      for (const std::string& warning : NameWarnings(*manager.Manifest())) {
        std::printf("Warning: %s\n", warning.c_str());
      }
      std::string warning = CompletenessWarning(check);
      if (!warning.empty()) std::printf("Warning: %s\n", warning.c_str());
      if (settings.LogLevel > LogLevel::Normal) PrintRunMessages(check);
    } else if (check.Loaded) {
      PrintManifestProblem(check);
      code = 1;
    } else {
      PrintLoadFailure(check);
      code = 2;
    }
  }
  // The shutdown reports on the runtime, which is no part of the check.
  QuietStandardOutput quiet;
  environment.reset();
  return code;
}
