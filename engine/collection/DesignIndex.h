// The design collection's index, kept in the database file: one row per
// design note and title key (the title proper and each alias of "$TITLE"
// entry 0, split at "|"), folded to lower case. Triggers on the notes table
// queue every saved or deleted note, whoever wrote it; Refresh re-indexes the
// queued ones, so a search never parses titles of unchanged notes.
//
// An index that was dropped (DropDesignIndex, the state of a collection that
// must be created) stays absent until CreateDesignIndex, or until a new
// design collection note is saved: a new note starts a collection of its own.
// A file that never had an index gets one on its first refresh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/collection/CollectionEntries.h"
#include "engine/store/StoreDatabase.h"
#include "platform/NotesTypes.h"

namespace collection {

// Design notes are those of any class but document, design collection and ACL.
bool IsDesignClass(uint16_t noteClass);

// The title keys of a "$TITLE" entry 0: the title proper (even when empty)
// and every non-empty alias, in order. Blanks are kept.
std::vector<std::string> TitleKeys(std::string_view title);
// Entry 0 of a note's "$TITLE" (text or text list), "" when it has none.
std::string NoteTitle(const store::StoredNote& note);

struct DesignRow {
  std::string Key;    // folded
  NoteId Id = 0;
  uint16_t Class = 0;
};

// True in *dropped when the index has been dropped and not created again,
// and the design collection note is still the one it was dropped with.
NotesStatus DesignIndexDropped(store::Database& db, bool* dropped);
// Installs the index (tables and triggers) if missing and brings it up to date.
NotesStatus CreateDesignIndex(store::Database& db);
// Removes the index and marks it dropped.
NotesStatus DropDesignIndex(store::Database& db);
// What a refresh did: the index's token before and after (a token names
// one state of the index rows), and the notes it re-indexed; or that it
// built the index whole.
struct DesignRefresh {
  int64_t Before = 0;
  int64_t After = 0;
  bool Rebuilt = false;
  std::vector<NoteId> Changed;
};
// Re-indexes the queued notes; installs and builds the index in a file that
// never had one. Must not be called on a dropped index. out may be null.
NotesStatus RefreshDesignIndex(store::Database& db, DesignRefresh* out);
// Every row in collection order (key, then note ID).
NotesStatus ReadDesignRows(store::Database& db, std::vector<DesignRow>* out);
// The rows of one note.
NotesStatus ReadDesignRowsOf(store::Database& db, NoteId id, std::vector<DesignRow>* out);
// The rows whose key equals key (folded here), in note ID order.
NotesStatus FindDesignRows(store::Database& db, std::string_view key, std::vector<DesignRow>* out);

}  // namespace collection
