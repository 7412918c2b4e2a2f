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
  // How many of the first Items were made from the element's attributes.
  size_t AttributeItems = 0;
  // Set once the sink has taken items of the note through Spill.
  bool Spilled = false;
};

// Receives each complete note of a document.
class DxlNoteSink {
 public:
  virtual ~DxlNoteSink() = default;
  // Stores the note; returns 0 or the status that ends the import, having
  // logged why. Items taken by Spill before are the note's too: they stand
  // after its attribute items and before the items it still holds.
  virtual NotesStatus Accept(DxlNote& note) = 0;
  // Takes the items after the attribute items of a note not yet complete,
  // so that a great note is never held whole (the caller then drops them);
  // returns as Accept does.
  virtual NotesStatus Spill(DxlNote& note) = 0;
};
