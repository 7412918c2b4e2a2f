#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "resource/ResourceReaders.h"
#include "runtime/Logging.h"

uint32_t OnDemandRead(unsigned char* buffer, uint32_t length, void* context) {
  KVResource* resource = static_cast<KVResource*>(context);
  if (resource == nullptr) return 0;
  if (resource->Flags & ResourceFlag::Http) return resource->Loader->ReadHttp(buffer, length, resource);
  if (resource->Flags & ResourceFlag::File) return ReadFileResource(resource, buffer, length);
  if (resource->Flags & ResourceFlag::Memory) return ReadMemoryResource(resource, buffer, length);
  LogMessageF(resource->Environment, 0,
              "KVR7053E: Unable to service an On Demand request because there is no On Demand handler for this "
              "resource type.");
  return 0;
}
