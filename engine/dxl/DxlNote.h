// A note as the DXL parser hands it over: what it is, where it began, the
// universal ID it asks for, and its items in document order.
#pragma once

#include <string>
#include <vector>

#include "engine/dxl/DxlElements.h"
#include "engine/dxl/DxlLog.h"
#include "engine/store/StoreTypes.h"
#include "platform/NotesTypes.h"

struct DxlNote {
  const DxlElementKind* Kind = nullptr;
  std::string Element;  // the element's local name, for messages
  DxlPosition At;
  bool HasUnid = false;
  UniversalId Unid{};
  std::vector<store::StoredItem> Items;
};

// Receives each complete note of a document.
class DxlNoteSink {
 public:
  virtual ~DxlNoteSink() = default;
  // Stores the note; returns 0 or the status that ends the import, having
  // logged why.
  virtual NotesStatus Accept(DxlNote& note) = 0;
};
