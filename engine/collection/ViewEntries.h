// The entries of a view: the documents its "$Formula" selects, each with the
// values of the formula's columns as its summary, sorted by the first
// column's value as text (folded), then by note ID. A "$Formula" that is not
// a compiled formula is compiled from its bytes as formula text; a view
// without one selects every document. @DocNumber gives the entry's place.
#pragma once

#include <vector>

#include "engine/collection/CollectionEntries.h"
#include "engine/store/StoreDatabase.h"

namespace collection {

// Builds the entries of view (a view note) over the documents of data.
NotesStatus BuildViewEntries(const store::StoredNote& view, store::Database& data, std::vector<Entry>* out);

}  // namespace collection
