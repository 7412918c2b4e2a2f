#include <algorithm>
#include <cstring>

#include "platform/NotesApi.h"
#include "resource/KVResource.h"
#include "resource/ResourceReaders.h"
#include "runtime/ExecEnvironment.h"

uint32_t ReadMemoryResource(KVResource* resource, unsigned char* buffer, uint32_t length) {
  if (resource->Position >= resource->Length) return 0;
  NotesApi& notes = resource->Environment->Notes();
  uint32_t count = std::min(resource->Length - resource->Position, length);
  const unsigned char* bytes = static_cast<const unsigned char*>(notes.MemLock(resource->DataBlock));
  memcpy(buffer, bytes + resource->Position, count);
  notes.MemUnlock(resource->DataBlock);
  resource->Position += count;
  return count;
}
