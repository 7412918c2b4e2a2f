// digest SOURCE [--check]: loads a design manifest as a run does, downloads
// every element's DXL with the program's own loader and takes its SHA-256
// digest. It writes the manifest on standard output with each element's
// SHA256 value set, every other byte as it was; with --check it writes a
// line for each element whose value is missing or no longer matches its file.
// Exit code 0: done (all match); 1: --check found a difference; 2: the
// manifest cannot be loaded or parsed, or an element cannot be downloaded
// (the run's lines on standard error).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "resource/KVResourceLoader.h"
#include "resource/SourceText.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"
#include "tools/tesseldb/ManifestDigests.h"
#include "tools/tesseldb/ProgramEnvironment.h"

namespace {

class TextCopy final : public ManifestTextObserver {
 public:
  // The loader of a URL ends the text with a zero byte of its own.
  void ManifestTextLoaded(const char* text, uint32_t size) override {
    Text.assign(text, size);
    while (!Text.empty() && Text.back() == '\0') Text.pop_back();
  }
  std::string Text;
};

void PrintRunLines(const CommandEnvironment& environment) {
  for (const std::string& line : environment.Lines) std::fprintf(stderr, "  %s\n", line.c_str());
}

// Why the program would not download what the element names, or "".
std::string Refusal(const char* manifestSource, const DesignElement& element) {
  const int32_t manifest = ClassifySource(manifestSource);
  const int32_t type = ClassifySource(element.Url);
  if (manifest == SourceType::Url && (type == SourceType::File || type == SourceType::Application))
    return "names a local source, which a manifest loaded over HTTP may not name";
  return std::string();
}

}  // namespace

int DigestCommand(Engine& engine, int argc, char** argv) {
  CommandSettings settings("digest SOURCE [--check]");
  CommandArguments arguments;
  if (!ParseArguments(argc, argv, {}, {"check"}, &arguments)) return 2;
  if (arguments.Positional.size() != 1) {
    settings.ShowUsage();
    return 2;
  }
  const std::string source = arguments.Positional[0];
  const bool check = arguments.Has("check");

  PosixSystemApi system;
  CurlHttpApi http(system);
  std::unique_ptr<CommandEnvironment> environment = StartCommandEnvironment(&settings, engine, &http, &system);
  int code = 0;
  {
    DesignManager manager(environment.get());
    TextCopy text;
    manager.ObserveManifestText(&text);
    if (!manager.LoadManifest(source.c_str())) {
      std::fprintf(stderr, "tesseldb: the manifest cannot be loaded or does not parse; the run logs:\n");
      PrintRunLines(*environment);
      code = 2;
    } else {
      KVResourceLoader loader(environment.get());
      const std::vector<const DesignElement*> elements = ManifestElements(*manager.Manifest());
      std::vector<std::string> digests;
      for (const DesignElement* element : elements) {
        const std::string refusal = Refusal(source.c_str(), *element);
        environment->Lines.clear();
        std::string digest;
        if (!refusal.empty() || !DownloadDigest(loader, element->Url, &digest)) {
          char shown[MaxElementUrlLength + 1];
          MaskSourcePassword(element->Url, shown, sizeof shown);
          std::fprintf(stderr, "tesseldb: element \"%s\": %s %s\n", element->Name,
                       refusal.empty() ? "cannot be downloaded from" : refusal.c_str(), shown);
          PrintRunLines(*environment);
          code = 2;
          break;
        }
        if (check && element->Sha256[0] == '\0') {
          PrintLine("Element \"%s\": no SHA256 value; its file has %s", element->Name, digest.c_str());
          code = 1;
        } else if (check && digest != element->Sha256) {
          PrintLine("Element \"%s\": SHA256 %s, but its file has %s", element->Name, element->Sha256, digest.c_str());
          code = 1;
        }
        digests.push_back(digest);
      }
      std::string written;
      if (code == 0 && !check) {
        if (WriteElementDigests(text.Text, digests, &written)) {
          std::fwrite(written.data(), 1, written.size(), stdout);
        } else {
          std::fprintf(stderr, "tesseldb: the manifest holds elements that a run does not take; nothing is written\n");
          code = 2;
        }
      }
    }
  }
  StopCommandEnvironment(environment);
  return code;
}
