#include <strings.h>

#include <cstring>

#include "resource/KVResourceLoader.h"
#include "resource/ResourceReaders.h"

namespace {

constexpr const char* FileScheme = "file://";
constexpr size_t FileSchemeLength = 7;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool HasFileScheme(const char* source) {
  return strlen(source) > FileSchemeLength && strncasecmp(source, FileScheme, FileSchemeLength) == 0;
}

}  // namespace

int32_t ClassifySource(const char* source) {
  if (source == nullptr || source[0] == '\0') return SourceType::Unrecognised;
  if (source[0] == '#') return SourceType::Application;
  if (IsLetter(source[0]) && source[1] == ':') return SourceType::File;
  if (HasFileScheme(source)) return SourceType::File;
  if (strstr(source, "://") != nullptr) return SourceType::Url;
  return SourceType::Unrecognised;
}

const char* FileSourcePath(const char* source) {
  return HasFileScheme(source) ? source + FileSchemeLength : source;
}
