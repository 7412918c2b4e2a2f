// One manifest line, as the parser cuts it: control bytes dropped, at most
// the longest line the parser takes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "design/ManifestLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char line[MaxManifestLineBytes + 1];
  size_t length = 0;
  for (size_t i = 0; i < size && length < static_cast<size_t>(MaxManifestLineBytes); ++i)
    if (data[i] >= 32) line[length++] = static_cast<char>(data[i]);
  line[length] = '\0';
  ManifestLine parsed(line);
  // What a line keeps must be text within its fields.
  if (strnlen(parsed.Name, sizeof parsed.Name) == sizeof parsed.Name ||
      strnlen(parsed.Text, sizeof parsed.Text) == sizeof parsed.Text ||
      strnlen(parsed.Version, sizeof parsed.Version) == sizeof parsed.Version ||
      strnlen(parsed.Unid, sizeof parsed.Unid) == sizeof parsed.Unid)
    __builtin_trap();
  if (parsed.Kind < LineKind::Unrecognised || parsed.Kind > LineKind::PermanentError) __builtin_trap();
  return 0;
}
