// The design of a database file as its store holds it: every design note
// keyed by its class and title ("icon" for the icon note), with its items,
// for checking that a run left each element wholly present or wholly absent.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/store/StoreTypes.h"

struct DesignSnapshot {
  std::map<std::string, std::vector<store::StoredItem>> Notes;
  // Keys that more than one note has.
  std::vector<std::string> Duplicates;
};

// Reads the database file (an absolute path); false with *error when it
// cannot be opened or read. The design collection note, an index that each
// run rebuilds, is left out; so are the items that differ from run to run
// (times of saving and signing) and the database title in the icon note.
// Items are kept ordered by name, those of one name in their stored order.
bool ReadDesignSnapshot(const std::string& file, DesignSnapshot* out, std::string* error);

// One line per problem: a duplicated key, a note of actual that the
// reference does not have or whose items differ from the reference note of
// that key, and, with requireAll, a reference note that actual lacks. The
// icon note and an untitled view (the default view a run makes when it
// imported none) are compared only with requireAll.
std::vector<std::string> CompareDesign(const DesignSnapshot& reference, const DesignSnapshot& actual,
                                       bool requireAll);
