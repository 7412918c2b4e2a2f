#include "resource/KVResourceLoader.h"

#include <cstdio>

#include "platform/NotesApi.h"
#include "resource/KVResource.h"
#include "resource/ResourceReaders.h"
#include "resource/SourceText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

KVResourceLoader::KVResourceLoader(ExecEnvironment* environment) : Environment_(environment) {
  LogTraceF(Environment_, TraceNumber::Resource, "KVR7001T: A new KVResourceLoader instance has been created @%p.",
            static_cast<void*>(this));
}

KVResourceLoader::~KVResourceLoader() {
  if (Client_ != 0) Environment_->Http().CloseHandle(Client_);
  LogTraceF(Environment_, TraceNumber::Resource, "KVR7002T: A KVResourceLoader instance @%p has been destroyed.",
            static_cast<void*>(this));
}

int32_t KVResourceLoader::ClassifyAndReport(const char* source, char* shown, size_t size) {
  int32_t type = ClassifySource(source);
  // Filled in before either message is logged, and left to the caller for its own messages.
  MaskSourcePassword(source, shown, size);
  LogVerboseF(Environment_, 0, "KVR7004I: Loading resource source '%s' of type %i.", shown, static_cast<int>(type));
  if (type == SourceType::Unrecognised) {
    LogMessageF(Environment_, 0, "KVR7003E: Resource source '%s' is of an unrecognized or invalid type.", shown);
  }
  return type;
}

MemHandle KVResourceLoader::Load(const char* source) {
  char shown[SourceTextLimit + 1];
  int32_t type = ClassifyAndReport(source, shown, sizeof shown);
  if (type == SourceType::Unrecognised || !SourceFits(Environment_, source)) return 0;
  switch (type) {
    case SourceType::Application:
      return LoadApplicationResource(Environment_, source);
    case SourceType::File:
      return LoadWhole(this, source, WholeLoadKind::File);
    // Unrecognised sources were refused above, so what is left is handled as a URL.
    default:
      return LoadWhole(this, source, WholeLoadKind::Url);
  }
}

PreparedResource KVResourceLoader::LoadOnDemand(const char* source) {
  char shown[SourceTextLimit + 1];
  int32_t type = ClassifyAndReport(source, shown, sizeof shown);
  if (type == SourceType::Unrecognised || !SourceFits(Environment_, source)) return nullptr;

  if (type == SourceType::Application) {
    MemHandle block = LoadApplicationResource(Environment_, source);
    if (block == 0) {
      LogMessageF(Environment_, 0, "KVR7055E: Unable to create an On Demand request for an empty memory handle.");
      return nullptr;
    }
    PreparedResource resource(new KVResource(Environment_, this));
    resource->Flags = ResourceFlag::Memory | ResourceFlag::OwnsData;
    resource->DataBlock = block;
    resource->Length = Environment_->Notes().MemSize(block);
    resource->Position = 0;
    LogVerboseF(Environment_, 0, "KVR7056I: Memory Resource @0x%.4lX has been prepared for loading On Demand.",
                static_cast<unsigned long>(block));
    return resource;
  }

  PreparedResource resource(new KVResource(Environment_, this));
  if (type == SourceType::File) {
    resource->Flags = ResourceFlag::File | ResourceFlag::OwnsData;
    snprintf(resource->FilePath, sizeof resource->FilePath, "%s", FileSourcePath(source));
  } else {
    resource->Flags = ResourceFlag::Http | ResourceFlag::OwnsData;
    snprintf(resource->Url, sizeof resource->Url, "%s", source);
  }
  LogVerboseF(Environment_, 0, "KVR7054I: Resource source '%s' has been prepared for loading On Demand.", shown);
  return resource;
}

void ResourceDisposal::operator()(KVResource* resource) const { resource->Loader->Dispose(resource); }

void KVResourceLoader::Dispose(KVResource* resource) {
  if (resource == nullptr) return;
  std::unique_ptr<KVResource> owned(resource);
  NotesApi& notes = Environment_->Notes();
  if (resource->Flags & ResourceFlag::Http) {
    resource->CloseHttp();
    if (resource->OverflowCache != 0) {
      notes.MemFree(resource->OverflowCache);
      resource->OverflowCache = 0;
      resource->OverflowLength = 0;
    }
  }
  if (resource->Flags & ResourceFlag::File) resource->CloseFile();
  if ((resource->Flags & ResourceFlag::Memory) && (resource->Flags & ResourceFlag::OwnsData) &&
      resource->DataBlock != 0) {
    notes.MemFree(resource->DataBlock);
    resource->DataBlock = 0;
  }
  // The line names the address of the resource just destroyed: format it first.
  char line[512];
  snprintf(line, sizeof line, "KVR7058T: A resource @%p has been disposed of.", static_cast<void*>(resource));
  owned.reset();
  LogTrace(Environment_, line, TraceNumber::Resource);
}
