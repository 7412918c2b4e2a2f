// A design of many elements written as files at run time: a manifest whose
// sets list forms, subforms, shared fields, pages, views and folders in
// turn, each with a DXL file of its own and a UNID of its own (element i's
// is LargeDesignUnid(i)), read through file:// URLs or published elsewhere.
#pragma once

#include <string>

// Writes the design into dir (which exists); the manifest's URL, or "" when
// a file cannot be written. base: the URL that dir is published under
// ("" for file:// URLs); the manifest names its element files under it.
// With digests, every element carries the SHA256 value of its file.
std::string WriteLargeDesign(const std::string& dir, unsigned elements, unsigned elementsPerSet,
                             const std::string& base = "", bool digests = false);
// The 32 hexadecimal digits of element i's UNID.
std::string LargeDesignUnid(unsigned element);
