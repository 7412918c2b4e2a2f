// A design of many elements written as files at run time: a manifest whose
// sets list forms, subforms, shared fields, pages, views and folders in
// turn, each with a DXL file of its own, all read through file:// URLs.
#pragma once

#include <string>

// Writes the design into dir (which exists); the manifest's URL, or "" when
// a file cannot be written. With digests, every element carries the SHA256
// value of its file.
std::string WriteLargeDesign(const std::string& dir, unsigned elements, unsigned elementsPerSet,
                             bool digests = false);
