// check-manifest SOURCE [--verbose]: loads a design manifest from any
// resource source and parses it exactly as a run does (the program's own
// runtime environment, resource loader and parser), then shows what it
// holds, or the first problem with its line, the run's messages and a hint.
// Exit code 0: it parses; 1: it does not; 2: it cannot be loaded.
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
#include "tools/tesseldb/ProgramEnvironment.h"

namespace {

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
  CommandSettings settings("check-manifest SOURCE [--verbose]");
  CommandArguments arguments;
  if (!ParseArguments(argc, argv, {}, {"verbose"}, &arguments)) return 2;
  if (arguments.Positional.size() != 1) {
    settings.ShowUsage();
    return 2;
  }
  const std::string source = arguments.Positional[0];
  if (arguments.Has("verbose")) settings.LogLevel = LogLevel::Verbose;
  char shown[256];
  MaskSourcePassword(source.c_str(), shown, sizeof shown);
  std::printf("Checking the design manifest %s\n", shown);

  PosixSystemApi system;
  CurlHttpApi http(system);
  std::unique_ptr<CommandEnvironment> environment = StartCommandEnvironment(&settings, engine, &http, &system);

  ManifestCheck check;
  TextKeeper keeper(&check);
  int code = 0;
  {
    DesignManager manager(environment.get());
    manager.ObserveManifestText(&keeper);
    check.Parsed = manager.LoadManifest(source.c_str()) != 0;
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
  StopCommandEnvironment(environment);
  return code;
}
