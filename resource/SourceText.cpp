#include "resource/SourceText.h"

#include <cstdio>
#include <cstring>

void MaskSourcePassword(const char* source, char* out, size_t size) {
  if (size == 0) return;
  if (source == nullptr) {
    out[0] = '\0';
    return;
  }
  // The user part is in the authority: after "://", or at the start of a
  // source without a scheme ("user:secret@host/x", the path of
  // "file://user:secret@/path"). A backslash ends it too, so that a path
  // with a drive letter is no authority.
  const char* scheme = strstr(source, "://");
  const char* authority = scheme != nullptr ? scheme + 3 : source;
  size_t authorityLength = strcspn(authority, "/?#\\");
  const char* at = nullptr;
  for (const char* p = authority; p < authority + authorityLength; ++p) {
    if (*p == '@') at = p;
  }
  const char* colon = at != nullptr ? static_cast<const char*>(memchr(authority, ':', at - authority)) : nullptr;
  if (colon != nullptr) {
    snprintf(out, size, "%.*s***%s", static_cast<int>(colon + 1 - source), source, at);
    return;
  }
  snprintf(out, size, "%s", source);
}
