// tesseldb digest: the SHA256 values of a manifest's elements, written into
// its text without touching any other byte of it.
#pragma once

#include <string>
#include <vector>

#include "design/DesignManifest.h"

class KVResourceLoader;

// The manifest's elements in the order a run applies them.
std::vector<const DesignElement*> ManifestElements(const DesignManifest& manifest);

// The text with the SHA256 value of the n-th element set to digests[n]:
// replaced where the element's opening line has one, added before its ">"
// otherwise. The lines are cut and read as the parser reads them. False
// when the text does not hold one opening line per digest (a manifest with
// elements a run does not keep).
bool WriteElementDigests(const std::string& text, const std::vector<std::string>& digests, std::string* out);

// Downloads the DXL at url with the program's loader, as a run reads it,
// and takes its SHA-256 digest; false when it cannot be read to its end
// (the loader has logged why).
bool DownloadDigest(KVResourceLoader& loader, const char* url, std::string* digest);
