// Reads a DXL document with libxml2's streaming reader and hands every note
// it describes to a sink as soon as its element ends, so that memory grows
// with the largest note, not with the document. The dialect is described at
// the top of DxlImporter.h.
#pragma once

#include "engine/dxl/DxlInput.h"
#include "engine/dxl/DxlLog.h"
#include "engine/dxl/DxlNote.h"

struct DxlParseOptions {
  bool StopAtFirstError = true;
  bool ImportDesign = true;
  bool ImportDocuments = false;
};

enum class DxlParseResult {
  Read,        // the document was read to its end (errors may be in the log)
  Unreadable,  // not a well-formed document, refused, or the input failed
  Stopped,     // the sink refused a note; its status is in *sinkStatus
};

// Elements nested deeper than this are an error.
constexpr int DxlMaxDepth = 128;
// An item value (or a kept piece of DXL) larger than this is an error.
constexpr size_t DxlMaxValueBytes = 16u << 20;
// A note whose items hold more than this goes to the sink in parts.
constexpr size_t DxlSpillBytes = 1u << 20;

DxlParseResult ParseDxl(DxlInput& input, const DxlParseOptions& options, DxlLog& log, DxlNoteSink& sink,
                        NotesStatus* sinkStatus);
