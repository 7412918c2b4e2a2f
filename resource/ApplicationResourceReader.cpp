/*
 * Copies a resource compiled into the program into a memory block that the caller then owns. The
 * resource is found, loaded and locked through SystemApi, and its bytes are copied into a block
 * from the environment with a zero byte added. Each failure logs its own message and returns 0,
 * releasing the loaded resource if there is one.
 */
#include <cstring>

#include "platform/NotesApi.h"
#include "platform/SystemApi.h"
#include "resource/KVResource.h"
#include "resource/ResourceReaders.h"
#include "resource/SourceText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "runtime/StatusText.h"

namespace {
constexpr const char* ResourceType = "KVRESOURCE";
}  // namespace

MemHandle LoadApplicationResource(ExecEnvironment* env, const char* source) {
  SystemApi& system = env->System();
  char shown[SourceTextLimit + 1];
  // Messages print this masked form; the lookup below needs the source as it was given.
  MaskSourcePassword(source, shown, sizeof shown);

  ResourceHandle found = system.FindResource(source, ResourceType);
  if (found == 0) {
    LogMessageF(env, 0, "KVR7005E: Application resource source '%s' could not be located.", shown);
    LogPlatformError(env);
    return 0;
  }
  ResourceHandle loaded = system.LoadResource(found);
  const void* bytes = loaded != 0 ? system.LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    LogMessageF(env, 0, "KVR7006E: Application resource source '%s' could not be loaded.", shown);
    LogPlatformError(env);
    if (loaded != 0) system.FreeResource(loaded);
    return 0;
  }
  // The size is asked of the found handle, not of the loaded one.
  uint32_t size = system.ResourceSize(found);
  if (size == 0) {
    LogMessageF(env, 0, "KVR7007E: Application resource source '%s' was loaded with zero size.", shown);
    system.FreeResource(loaded);
    return 0;
  }
  // The extra byte holds the terminator: a resource of 100 bytes takes a block of 101, while the
  // closing message reports 100.
  MemHandle block = env->AllocateBlock(size + 1, 0);
  if (block == 0) {
    LogMessageF(env, 0, "KVR7008E: Unable to allocate %i bytes of memory for resource source '%s'.",
                static_cast<int>(size + 1), shown);
    system.FreeResource(loaded);
    return 0;
  }
  unsigned char* content = static_cast<unsigned char*>(env->Notes().MemLock(block));
  memcpy(content, bytes, size);
  content[size] = '\0';
  // The bytes belong to the loaded resource, so it is released only after the copy.
  system.FreeResource(loaded);
  env->Notes().MemUnlock(block);
  LogVerboseF(env, 0, "KVR7009I: Resource source '%s' has been loaded, Length = %i bytes.", shown,
              static_cast<int>(size));
  return block;
}
