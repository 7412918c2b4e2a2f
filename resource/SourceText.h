// A resource source as messages show it: a password in the user part of a
// URL ("https://user:secret@host/..."), of a file source
// ("file://user:secret@/path", and the path it leaves) or of a source without
// a scheme ("user:secret@host/x") is masked as "***", so that no logged line
// carries it. Any other source is shown unchanged.
#pragma once

#include <cstddef>

// The source with its password masked into out (size bytes, always ended by
// a zero byte; longer text is cut).
void MaskSourcePassword(const char* source, char* out, size_t size);
