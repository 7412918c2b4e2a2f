// Finding a design element's note in the design collection: by the title
// before the first "|", without regard to letter case, narrowed by note class
// and, when the manifest gives one, by universal ID. Two matches are an error.
#include <cstring>
#include <unordered_set>

#include "design/DesignManager.h"
#include "platform/NotesApi.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

constexpr uint16_t TranslateFlags = 0x0102;
constexpr uint16_t FindPartialFlags = 0x002B;
constexpr uint16_t NavigateCurrent = 0;
constexpr uint16_t NavigateNext = 1;
// This mask fixes the layout of what CollectionRead returns. Changing it means changing EntrySize
// and the offsets used to copy each entry.
constexpr uint32_t ReadNoteIdAndClass = 0x0001 | 0x0004;
constexpr uint16_t CandidateOpenFlags = 5;
constexpr size_t EntrySize = 6;  // note ID (32 bits), note class (16 bits), packed

// Letter case is ignored for A to Z only: the texts are LMBCS.
bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  // The terminating zero takes part in the comparison, so a text never equals a longer one it
  // begins: "View" against "Views" fails at 0 versus 'S'.
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

int DesignManager::FindDesignElement(CollectionHandle collection, DesignElement* element, uint16_t noteClass,
                                     DbHandle database, NoteId* found) {
  NotesApi& notes = Environment_->Notes();
  *found = 0;

  const void* nls = notes.NlsInfo();
  if (nls == nullptr) {
    LogMessageF(Environment_, 0, "KVR5628E: Failed to get NLS_INFO to convert element name into LMBCS.");
    return 0;
  }
  char lmbcsName[120] = {};
  uint16_t lmbcsLength = 0;
  if (notes.TranslateToLmbcs(nls, TranslateFlags, element->Name, 0xFFFF, lmbcsName, sizeof lmbcsName - 1,
                             &lmbcsLength) != 0) {
    LogMessageF(Environment_, 0, "KVR5629E: Failed to translate element name into LMBCS.");
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Design, "KVR5630T: Translated element name from source '%s' to LMBCS '%s'.",
            element->Name, lmbcsName);

  notes.CollectionUpdate(collection);

  uint32_t documents = 0;
  MemHandle statistics = 0;
  if (StatusCode(notes.CollectionStatistics(collection, &statistics)) == 0 && statistics != 0) {
    if (const void* bytes = notes.MemLock(statistics)) memcpy(&documents, bytes, sizeof documents);
    notes.MemUnlock(statistics);
    notes.MemFree(statistics);
  }
  LogTraceF(Environment_, TraceNumber::Design, "KVR5633T: Design collection contains %i documents.", int(documents));

  auto notFound = [&]() {
    LogMessageF(Environment_, 0, "KVR5611W: Design element '%s' was not found using design collection search of %i docs.",
                element->Name, int(documents));
    return 1;
  };

  CollectionPosition position = {};
  uint32_t matches = 0;
  NotesStatus status = notes.CollectionFindByName(collection, lmbcsName, FindPartialFlags, &position, &matches);
  if (StatusCode(status) == Err::NotFound) return notFound();
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5614E: Failed to find design collection entries partially matching '%s'.",
                element->Name);
    LogStatusText(Environment_, status);
    return 0;
  }
  if (matches == 0) return notFound();
  LogTraceF(Environment_, TraceNumber::Design,
            "KVR5622T: Found %d partial matches in design collection.", int(matches));

  MemHandle entries = 0;
  uint32_t entriesLength = 0;
  uint32_t returned = 0;
  status = notes.CollectionRead(collection, &position, NavigateCurrent, 0, NavigateNext, matches, ReadNoteIdAndClass,
                                &entries, &entriesLength, &returned);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5615E: Failed to read design collection entries partially matching '%s'.",
                element->Name);
    LogStatusText(Environment_, status);
    return 0;
  }
  if (entries == 0) {
    LogMessageF(Environment_, 0,
                "KVR5616E: Read of design collection entries partially matching '%s' returned a NULL Handle!",
                element->Name);
    return 0;
  }
  LogTraceF(Environment_, TraceNumber::Design, "KVR5623T: Read %d partial matches in design collection.", int(matches));

  const auto* table = static_cast<const unsigned char*>(notes.MemLock(entries));
  if (table == nullptr) returned = 0;
  if (returned > entriesLength / EntrySize) returned = entriesLength / EntrySize;
  auto release = [&]() {
    notes.MemUnlock(entries);
    notes.MemFree(entries);
  };
  auto candidateFailed = [&](NoteId id, NotesStatus failure) {
    LogMessageF(Environment_, 0,
                "KVR5617E: Failed to open candidate (Note ID: 0x%.4X) that partially matched search for '%s'.", id,
                element->Name);
    LogStatusText(Environment_, failure);
    release();
    *found = 0;
    return 0;
  };

  // The collection lists a note once under each of its names; a note that
  // came up under an earlier name has been examined already.
  std::unordered_set<NoteId> examined;
  for (uint32_t i = 0; i < returned; ++i) {
    NoteId id = 0;
    uint16_t entryClass = 0;
    memcpy(&id, table + i * EntrySize, sizeof id);
    memcpy(&entryClass, table + i * EntrySize + sizeof id, sizeof entryClass);
    if (!examined.insert(id).second) continue;

    if (noteClass != NoteClass::All && noteClass != entryClass) {
      LogTraceF(Environment_, TraceNumber::Design, "KVR5635T: Candidate note 0x%.4X does not match note class.", id);
      continue;
    }
    NoteHandle note = 0;
    status = notes.NoteOpen(database, id, CandidateOpenFlags, &note);
    if (StatusCode(status) != 0) return candidateFailed(id, status);

    char text[512] = {};
    uint16_t length = notes.ItemTextListEntry(note, "$TITLE", 0, text, sizeof text);
    text[length < sizeof text ? length : sizeof text - 1] = 0;
    LogTraceF(Environment_, TraceNumber::Design,
              "KVR5624T: Found Title(0) of '%s' in design Note ID: 0x%.4X.", text, id);
    if (char* bar = strchr(text, '|')) *bar = 0;
    LogTraceF(Environment_, TraceNumber::Design, "KVR5631T: Design element has title '%s'.", text);

    if (!EqualIgnoringAsciiCase(text, lmbcsName)) {
      status = notes.NoteClose(note);
      if (StatusCode(status) != 0) return candidateFailed(id, status);
      continue;
    }
    if (element->Unid[0] != 0) {
      char unid[33] = {};
      Environment_->GetNoteUNID(note, unid);
      if (!EqualIgnoringAsciiCase(unid, element->Unid)) {
        LogTraceF(Environment_, TraceNumber::Design,
                  "KVR5636T: Candidate note 0x%.4X does not match supplied UNID.", id);
        status = notes.NoteClose(note);
        if (StatusCode(status) != 0) return candidateFailed(id, status);
        continue;
      }
    }
    LogTraceF(Environment_, TraceNumber::Design, "KVR5619T: Found design note 0x%.4X that matched search for '%s'.", id,
              element->Name);
    if (*found != 0) {
      LogMessageF(Environment_, 0, "KVR5618E: Multiple design elements match '%s'!", element->Name);
      notes.NoteClose(note);
      release();
      *found = 0;
      return 0;
    }
    *found = id;
    status = notes.NoteClose(note);
    if (StatusCode(status) != 0) return candidateFailed(id, status);
  }

  release();
  if (*found != 0) return 1;
  return notFound();
}
