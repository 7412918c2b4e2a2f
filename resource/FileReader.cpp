#include <cerrno>
#include <cstring>

#include "resource/KVResource.h"
#include "resource/ResourceReaders.h"
#include "resource/SourceText.h"
#include "runtime/Logging.h"

uint32_t ReadFileResource(KVResource* resource, unsigned char* buffer, uint32_t length) {
  ExecEnvironment* env = resource->Environment;
  char shown[SourceTextLimit + 1];
  MaskSourcePassword(resource->FilePath, shown, sizeof shown);
  if (resource->FileStream == nullptr) {
    resource->FileStream = fopen(resource->FilePath, "rb");
    if (resource->FileStream == nullptr) {
      LogMessageF(env, 0, "KVR7010E: Unable to open file '%s' because: %s.", shown, strerror(errno));
      resource->ReadFailed = 1;
      return 0;
    }
    if (fseek(resource->FileStream, 0, SEEK_SET) != 0) {
      LogMessageF(env, 0, "KVR7051E: Error encountered while seeking Start/EOF in file '%s' - %s.", shown,
                  strerror(errno));
      resource->CloseFile();
      resource->ReadFailed = 1;
      return 0;
    }
    resource->EndReached = 0;
  }
  if (resource->EndReached) {
    LogTrace(env, "KVR7037T: End of content stream has been processed normally.", ResourceTraceNumber);
    resource->CloseFile();
    return 0;
  }
  // The error text below is that of this read: at the end of the file it
  // has none to report.
  errno = 0;
  size_t count = fread(buffer, 1, length, resource->FileStream);
  if (count == 0) {
    LogMessageF(env, 0, "KVR7050E: Error encountered reading '%s' - %s (RQ: %i - Ret: %i).", shown, strerror(errno),
                static_cast<int>(length), 0);
    if (ferror(resource->FileStream)) resource->ReadFailed = 1;
    resource->CloseFile();
    return 0;
  }
  LogTraceF(env, ResourceTraceNumber, "KVR7039T: Returning %i bytes to the buffer from response data.",
            static_cast<int>(count));
  if (count < length) resource->EndReached = 1;
  return static_cast<uint32_t>(count);
}
