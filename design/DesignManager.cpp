// The design manager's lifecycle: construction with the build check of the
// target database, destruction with its report, loading the manifest, and
// the texts it gives the main flow.
#include "design/DesignManager.h"

#include <cstdio>

#include "platform/NotesApi.h"
#include "resource/KVResourceLoader.h"
#include "resource/SourceText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

// Builds below this one do not import DXL reliably.
constexpr uint16_t FirstReliableBuild = 266;
constexpr int32_t DesignManagerBuild = 119;

}  // namespace

DesignManager::DesignManager(ExecEnvironment* environment) : Environment_(environment) {
  if (Environment_->RepositoryDatabase != 0) {
    // The status is not looked at: a failed query leaves 0 and draws the warning.
    uint16_t build = 0;
    Environment_->Notes().DbBuildNumber(Environment_->RepositoryDatabase, &build);
    LogMessageF(Environment_, 0, "KVR5556I: Current Domino build number is %i.", build);
    if (build < FirstReliableBuild) {
      LogMessageF(Environment_, 0,
                  "KVR5557W: The current version of Domino does not import DXL reliably (use 7.0.3 and up).");
    }
  }
  if (Environment_->Settings->LogLevel > LogLevel::Verbose) {
    LogMessageF(Environment_, 0, "KVR5501T: A new DesignManager instance has been created @%p.",
                static_cast<void*>(this));
  }
}

DesignManager::~DesignManager() {
  LogMessageF(Environment_, 0,
              "KVR5544I: Design Manager completed, %i Design Sets were applied, %i Design Elements were added and "
              "%i were skipped.",
              SetsApplied_, ElementsAdded_, ElementsSkipped_);
  EndElementDownloads();
  DiscardManifest();
  Loader_.reset();
  DeleteImporter();
  if (Environment_->Settings->LogLevel > LogLevel::Verbose) {
    LogMessageF(Environment_, 0, "KVR5502T: A DesignManager instance  @%p has been destroyed.",
                static_cast<void*>(this));
  }
}

int DesignManager::LoadManifest(const char* source) {
  char shown[256];
  MaskSourcePassword(source, shown, sizeof(shown));
  LogMessageF(Environment_, 0, "KVR5506I: Design Manager is loading the manifest (%s).", shown);
  ManifestFromWeb_ = ClassifySource(source) == SourceType::Url;
  if (!Loader_) Loader_ = std::make_unique<KVResourceLoader>(Environment_);

  MemHandle block = Loader_->Load(source);
  if (block == 0) {
    LogMessageF(Environment_, 0, "KVR5503E: Unable to locate the DesignManifest resource in this executable.");
    return 0;
  }
  NotesApi& notes = Environment_->Notes();
  uint32_t size = notes.MemSize(block);
  // The parser reads up to a zero byte, and a text ending in a line end
  // stops only at the second of two.
  block = Environment_->ResizeBlock(block, size + 2, 0);
  if (block == 0) {
    LogMessageF(Environment_, 0, "KVR5639E: Failed to resize the the Manifest memory to %i bytes.",
                static_cast<int>(size + 2));
    return 0;
  }
  char* text = static_cast<char*>(notes.MemLock(block));
  text[size] = '\0';
  text[size + 1] = '\0';
  if (TextObserver_ != nullptr) TextObserver_->ManifestTextLoaded(text, size);

  int parsed = ParseManifest(text);
  notes.MemUnlock(block);
  notes.MemFree(block);
  if (!parsed) {
    LogMessageF(Environment_, 0, "KVR5504E: Unable to parse the DesignManifest, Design manager is inactive.");
    DiscardManifest();
    return 0;
  }
  LogVerboseF(Environment_, 0, "KVR5507I: Design Manifest (%s) has been successfully loaded.", shown);
  return 1;
}

void DesignManager::DiscardManifest() { Manifest_.reset(); }

void DesignManager::GetVersionText(char buffer[50]) {
  std::snprintf(buffer, 50, "RIRiduzi Verave Razazuv 2.2.0 (build: %i)", DesignManagerBuild);
}

void DesignManager::GetDatabaseTitle(char buffer[128]) {
  // A successful load always leaves a manifest; without one there is no title.
  if (!Manifest_) {
    buffer[0] = '\0';
    return;
  }
  std::snprintf(buffer, 128, "New %s v%s Database", Manifest_->Name, Manifest_->Version);
}
