#include <cstring>

#include "resource/KVResource.h"
#include "resource/ResourceReaders.h"
#include "resource/SourceText.h"
#include "runtime/Logging.h"

bool SourceFits(ExecEnvironment* env, const char* source) {
  size_t length = source != nullptr ? strlen(source) : 0;
  if (length <= SourceTextLimit) return true;
  char shown[SourceTextLimit + 1];
  MaskSourcePassword(source, shown, sizeof shown);
  LogMessageF(env, 0, "KVR7011E: Resource source '%.64s...' is %i characters long; a source may have at most %i.",
              shown, static_cast<int>(length), static_cast<int>(SourceTextLimit));
  return false;
}
