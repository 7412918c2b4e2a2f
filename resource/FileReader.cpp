#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "resource/KVResource.h"
#include "resource/ResourceReaders.h"
#include "resource/SourceText.h"
#include "runtime/Logging.h"

namespace {

// The path opened for reading when it names a regular file; nullptr
// otherwise, with *reason the text to show. A FIFO would block the open
// until a writer came and a device may never end, so the open itself does
// not wait and the file's type is checked before anything is read.
FILE* OpenRegularFile(const char* path, const char** reason) {
  int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    *reason = strerror(errno);
    return nullptr;
  }
  struct stat status {};
  const char* refusal = nullptr;
  if (fstat(descriptor, &status) != 0) {
    refusal = strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    refusal = strerror(EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    refusal = "Not a regular file";
  } else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    refusal = strerror(errno);
  }
  FILE* stream = refusal == nullptr ? fdopen(descriptor, "rb") : nullptr;
  if (stream == nullptr) {
    if (refusal == nullptr) refusal = strerror(errno);
    close(descriptor);
    *reason = refusal;
  }
  return stream;
}

}  // namespace

bool RegularFileLength(const char* path, uint64_t* length) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  *length = static_cast<uint64_t>(status.st_size);
  return true;
}

uint32_t ReadFileResource(KVResource* resource, unsigned char* buffer, uint32_t length) {
  ExecEnvironment* env = resource->Environment;
  char shown[SourceTextLimit + 1];
  MaskSourcePassword(resource->FilePath, shown, sizeof shown);
  if (resource->FileStream == nullptr) {
    const char* reason = nullptr;
    resource->FileStream = OpenRegularFile(resource->FilePath, &reason);
    if (resource->FileStream == nullptr) {
      LogMessageF(env, 0, "KVR7010E: Unable to open file '%s' because: %s.", shown, reason);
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
    LogTrace(env, "KVR7037T: End of content stream has been processed normally.", TraceNumber::Resource);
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
  LogTraceF(env, TraceNumber::Resource, "KVR7039T: Returning %i bytes to the buffer from response data.",
            static_cast<int>(count));
  if (count < length) resource->EndReached = 1;
  return static_cast<uint32_t>(count);
}
