// Digests of design elements: a manifest element's SHA256 value is the
// digest of its DXL as published. A run checks the DXL it imports against
// it, records the digest of every DXL it imports in the note, and in an
// update keeps a note whose record shows it unchanged (ElementDigest.cpp).
#pragma once

#include <cstddef>

#include "design/DesignManifest.h"

// Reads a SHA256 value: exactly 64 hexadecimal digits, in either case.
// Writes them to out in lower case; false, with out untouched, otherwise.
bool ReadDigestValue(const char* value, size_t length, char out[ElementDigestLength + 1]);
