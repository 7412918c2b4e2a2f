// What an element's update would do, decided before anything is written:
// the run acts on it, and a plan shows it (tesseldb plan).
#include "design/DesignManager.h"
#include "platform/NotesApi.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

DesignManager::ElementAction DesignManager::DecideElement(DesignElement* element, DbHandle database,
                                                          CollectionHandle collection, NoteId* existing) {
  *existing = 0;
  if (element->Type == ElementType::HelpAbout || element->Type == ElementType::HelpUsing)
    return DecideHelpDocument(element, database, existing);
  if (!ElementIsLookedFor(element->Type)) return ElementAction::Add;
  if (!FindDesignElement(collection, element, ElementNoteClass(element->Type), database, existing)) {
    LogMessageF(Environment_, 0, "KVR5566E: Failed to check for existing Design Element '%s' [UNID: '%s'].",
                element->Name, element->Unid);
    return ElementAction::Fail;
  }
  if (*existing == 0) {
    if ((element->Options & ElementOptionRequireUnidMatch) == 0) return ElementAction::Add;
    LogMessageF(Environment_, 0, "KVR5567E: Failed to find match for required Design Element '%s' [UNID: '%s'].",
                element->Name, element->Unid);
    return ElementAction::Fail;
  }
  if (Environment_->Settings->UpdateDesign == 0) return ElementAction::Skip;
  // Without a digest in the manifest an update replaces the element as it always has.
  if (element->Sha256[0] == '\0') return ElementAction::Replace;
  bool unchanged = false;
  if (!ElementUnchanged(element, database, *existing, &unchanged)) return ElementAction::Fail;
  return unchanged ? ElementAction::Keep : ElementAction::Replace;
}

// The About and Using documents are the database's notes in those slots,
// replaced by every import; an update keeps one unchanged by digest.
DesignManager::ElementAction DesignManager::DecideHelpDocument(DesignElement* element, DbHandle database,
                                                               NoteId* existing) {
  if (Environment_->Settings->UpdateDesign == 0 || element->Sha256[0] == '\0') return ElementAction::Add;
  const NoteId slot = element->Type == ElementType::HelpAbout ? SpecialNote::About : SpecialNote::Using;
  NotesApi& notes = Environment_->Notes();
  NoteHandle note = 0;
  if (StatusCode(notes.NoteOpen(database, slot, 0, &note)) != 0) return ElementAction::Add;
  notes.NoteClose(note);
  bool unchanged = false;
  if (!ElementUnchanged(element, database, slot, &unchanged)) return ElementAction::Fail;
  if (!unchanged) return ElementAction::Add;
  *existing = slot;
  return ElementAction::Keep;
}
