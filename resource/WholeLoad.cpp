#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/NotesApi.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "resource/ResourceReaders.h"
#include "resource/SourceText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

struct WholeLoadRule {
  uint32_t Step;      // the initial capacity and every growth step
  uint32_t Trailer;   // bytes kept after the content in the final block
};

constexpr uint32_t GrowWhenFree = 4096;

WholeLoadRule RuleOf(WholeLoadKind kind) {
  return kind == WholeLoadKind::File ? WholeLoadRule{49152, 0} : WholeLoadRule{32768, 1};
}

// The first block of a load whose length is known: room for all of it (up
// to the byte past the limit that tells a source over it), and enough left
// that the read which finds the end does not grow the block first.
uint32_t CapacityForLength(uint64_t length) {
  uint64_t taken = length < WholeLoadLimit ? length : WholeLoadLimit;
  return static_cast<uint32_t>(taken + GrowWhenFree + 1);
}

}  // namespace

MemHandle LoadWhole(KVResourceLoader* loader, const char* source, WholeLoadKind kind) {
  ExecEnvironment* env = loader->Environment();
  NotesApi& notes = env->Notes();
  const WholeLoadRule rule = RuleOf(kind);
  char shown[SourceTextLimit + 1];
  MaskSourcePassword(source, shown, sizeof shown);

  uint64_t length = 0;
  const bool lengthKnown = kind == WholeLoadKind::File && RegularFileLength(FileSourcePath(source), &length);
  auto resource = std::make_unique<KVResource>(env, loader);
  uint32_t capacity = lengthKnown ? std::max(rule.Step, CapacityForLength(length)) : rule.Step;
  resource->DataBlock = env->AllocateBlock(capacity, 0);
  if (resource->DataBlock == 0) {
    LogMessageF(env, 0, "KVR7008E: Unable to allocate %i bytes of memory for resource source '%s'.",
                static_cast<int>(capacity), shown);
    return 0;
  }
  resource->Length = capacity;
  unsigned char* bytes = static_cast<unsigned char*>(notes.MemLock(resource->DataBlock));
  if (kind == WholeLoadKind::File) {
    snprintf(resource->FilePath, sizeof resource->FilePath, "%s", FileSourcePath(source));
  } else {
    snprintf(resource->Url, sizeof resource->Url, "%s", source);
  }

  uint32_t total = 0;
  for (;;) {
    if (capacity - total <= GrowWhenFree) {
      notes.MemUnlock(resource->DataBlock);
      uint64_t grown = static_cast<uint64_t>(capacity) + rule.Step;
      MemHandle resized = 0;
      if (grown <= 0xFFFFFFFFu) {
        resized = env->ResizeBlock(resource->DataBlock, static_cast<uint32_t>(grown), 0);
      } else {
        notes.MemFree(resource->DataBlock);  // a block past 4 GiB cannot be named
      }
      if (resized == 0) {
        LogMessageF(env, 0, "KVR7013E: Unable to grow a memory buffer to %i bytes for resource source '%s'.",
                    static_cast<int>(grown), shown);
        resource->DataBlock = 0;
        return 0;
      }
      capacity = static_cast<uint32_t>(grown);
      resource->DataBlock = resized;
      resource->Length = capacity;
      bytes = static_cast<unsigned char*>(notes.MemLock(resource->DataBlock));
    }
    // One byte past the limit is read to tell a source of its size from a longer one.
    uint32_t room = capacity - total;
    if (room > WholeLoadLimit + 1 - total) room = WholeLoadLimit + 1 - total;
    uint32_t count = kind == WholeLoadKind::File ? ReadFileResource(resource.get(), bytes + total, room)
                                                 : loader->ReadHttp(bytes + total, room, resource.get());
    total += count;
    if (total > WholeLoadLimit) {
      // The resource's destructor closes the stream or the transfer.
      LogMessageF(env, 0, "KVR7080E: Resource source '%s' is larger than %i bytes, the most that is loaded whole.",
                  shown, static_cast<int>(WholeLoadLimit));
      notes.MemUnlock(resource->DataBlock);
      notes.MemFree(resource->DataBlock);
      resource->DataBlock = 0;
      if (resource->OverflowCache != 0) notes.MemFree(resource->OverflowCache);
      resource->OverflowCache = 0;
      return 0;
    }
    if (count == 0) break;
  }
  bytes[total] = '\0';
  notes.MemUnlock(resource->DataBlock);

  if (total == 0 || resource->ReadFailed) {
    // A content cut short by a failure is no content: the failure has been
    // logged, and the caller must not take the part for the whole.
    if (total > 0) {
      LogMessageF(env, 0, "KVR7012E: Resource source '%s' could not be read to its end; %i bytes were discarded.",
                  shown, static_cast<int>(total));
    }
    notes.MemFree(resource->DataBlock);
    resource->DataBlock = 0;
    return 0;
  }
  uint32_t finalSize = total + rule.Trailer;
  MemHandle block = env->ResizeBlock(resource->DataBlock, finalSize, 0);
  if (block != 0) {
    LogVerboseF(env, 0, "KVR7009I: Resource source '%s' has been loaded, Length = %i bytes.", shown,
                static_cast<int>(finalSize));
  }
  resource->DataBlock = 0;
  return block;
}
