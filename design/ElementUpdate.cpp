// Bringing one design element into the database: the existing note is left
// alone or replaced, the DXL is imported on demand, and the new note is found
// again and post-processed. The whole update of an element happens in one
// transaction of the database, so a failure leaves the design as it was.
#include "design/DesignManager.h"
#include "platform/NotesApi.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "resource/SourceText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

constexpr uint16_t DeleteFlags = 1;
// The importer's properties as the manager sets them, in this order.
struct ImporterSetting {
  uint32_t Property;
  int32_t Value;
};
constexpr ImporterSetting ImporterSettings[] = {
    {ImporterProperty::DesignElements, DesignImport::ReplaceByUnid},
    {ImporterProperty::StopAtFirstError, 1},
    {ImporterProperty::Acls, 0},
    {ImporterProperty::Documents, 0},
    {ImporterProperty::KeepUnids, 1},
    {ImporterProperty::LogWarnings, 1},
};
constexpr size_t MaxLogLine = 511;

}  // namespace

int DesignManager::UpdateDesignElement(DesignElement* element, DbHandle database, CollectionHandle collection) {
  NotesApi& notes = Environment_->Notes();
  LogTraceF(Environment_, TraceNumber::Design, "KVR5522T: Attempting to update design element: %s in the repository.",
            element->Name);

  NotesStatus status = notes.TransactionBegin(database);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5580E: Unable to begin a transaction for Design Element '%s' in the repository.",
                element->Name);
    LogStatusText(Environment_, status);
    return 0;
  }
  bool discard = false;
  bool replaced = false;
  ElementOutcome outcome = UpdateElementInTransaction(element, database, collection, &discard, &replaced);

  if (outcome != ElementOutcome::Failed) {
    status = notes.TransactionCommit(database);
    if (StatusCode(status) == 0) {
      // The element is in the repository only now that its update is committed.
      if (outcome == ElementOutcome::Added) {
        LogMessageF(Environment_, 0, "KVR5568I: Design Element '%s' completed import process.", element->Name);
        if (ImportedNote_ != 0) BroughtIn_[ImportedNote_] = element->Name;
        ++ElementsAdded_;
      }
      if (outcome == ElementOutcome::Skipped) ++ElementsSkipped_;
      return 1;
    }
    LogMessageF(Environment_, 0, "KVR5581E: Unable to commit the update of Design Element '%s' to the repository.",
                element->Name);
    LogStatusText(Environment_, status);
  }
  status = notes.TransactionRollback(database);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5582E: Unable to roll back the update of Design Element '%s' in the repository.",
                element->Name);
    LogStatusText(Environment_, status);
  } else if (replaced) {
    LogMessageF(Environment_, 0,
                "KVR5584W: The update of Design Element '%s' was rolled back, the repository keeps its previous design.",
                element->Name);
  }
  // The element belongs to the manifest: nothing may touch it after this.
  if (discard) DiscardManifest();
  return 0;
}

DesignManager::ElementOutcome DesignManager::UpdateElementInTransaction(DesignElement* element, DbHandle database,
                                                                        CollectionHandle collection, bool* discard,
                                                                        bool* replaced) {
  NotesApi& notes = Environment_->Notes();
  const uint16_t noteClass = ElementNoteClass(element->Type);
  const bool lookedFor = ElementIsLookedFor(element->Type);
  ImportedNote_ = 0;

  // What came from the web must not pull in what lies on this machine.
  const int32_t sourceType = ClassifySource(element->Url);
  if (ManifestFromWeb_ && (sourceType == SourceType::File || sourceType == SourceType::Application)) {
    char shown[MaxElementUrlLength + 1];
    MaskSourcePassword(element->Url, shown, sizeof shown);
    LogMessageF(Environment_, 0,
                "KVR5539E: Design Element '%s' names the local source '%s', which a manifest loaded over HTTP may "
                "not name.",
                element->Name, shown);
    return ElementOutcome::Failed;
  }

  NoteId existing = 0;
  switch (DecideElement(element, database, collection, &existing)) {
    case ElementAction::Fail:
      return ElementOutcome::Failed;
    case ElementAction::Skip:
      LogVerboseF(Environment_, 0, "KVR5545I: Skipping Design Element '%s', already in the repository.",
                  element->Name);
      return ElementOutcome::Skipped;
    case ElementAction::Keep:
      LogVerboseF(Environment_, 0,
                  "KVR5627I: Keeping Design Element '%s' (Note ID: 0x%.4X), unchanged since its import from the "
                  "same DXL.",
                  element->Name, existing);
      return ElementOutcome::Skipped;
    case ElementAction::Replace: {
      auto earlier = BroughtIn_.find(existing);
      if (earlier != BroughtIn_.end()) {
        LogMessageF(Environment_, 0,
                    "KVR5586E: Design Element '%s' would replace the note (Note ID: 0x%.4X) that Design Element '%s' "
                    "brought in during this run.",
                    element->Name, existing, earlier->second.c_str());
        return ElementOutcome::Failed;
      }
      NotesStatus status = notes.NoteDelete(database, existing, DeleteFlags);
      if (StatusCode(status) != 0) {
        LogMessageF(Environment_, 0, "KVR5554E: Unable to delete the '%s' note.", element->Name);
        LogStatusText(Environment_, status);
        return ElementOutcome::Failed;
      }
      *replaced = true;
      break;
    }
    case ElementAction::Add:
      break;
  }
  if (element->Type == ElementType::HelpAbout || element->Type == ElementType::HelpUsing) {
    if (!PreProcessElement(database, element)) {
      LogMessageF(Environment_, 0, "KVR5555W: Pre-processing failed for Design Element '%s', skipping element.",
                  element->Name);
      // The old document stays where the new one belongs: the design is incomplete.
      return ElementOutcome::Failed;
    }
    *replaced = true;
  }

  if (Importer_ == 0 && !CreateImporter()) {
    LogMessageF(Environment_, 0, "KVR5522E: Unable to create a valid DXL Importer.");
    *discard = true;
    return ElementOutcome::Failed;
  }

  // A manifest parsed without a load has no loader yet.
  if (Loader_ == nullptr) Loader_ = std::make_unique<KVResourceLoader>(Environment_);
  PreparedResource resource = Loader_->LoadOnDemand(element->Url);
  if (resource == nullptr) {
    LogMessageF(Environment_, 0, "KVR5583E: No DXL could be prepared for Design Element '%s' from its URL.",
                element->Name);
    DeleteImporter();
    *discard = true;
    return ElementOutcome::Failed;
  }

  NotesStatus status = notes.DXLImport(Importer_, OnDemandRead, database, resource.get());
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5525E: DXLImport of Design Element '%s' failed.", element->Name);
    LogStatusText(Environment_, status);
    LogImporterLog();
    resource.reset();
    DeleteImporter();
    *discard = true;
    return ElementOutcome::Failed;
  }
  if (notes.DXLImporterLoggedError(Importer_)) {
    LogMessageF(Environment_, 0, "KVR5573E: XML import of Design Element '%s' suffered import errors.",
                element->Name);
    LogImporterLog();
    resource.reset();
    DeleteImporter();
    *discard = true;
    return ElementOutcome::Failed;
  }
  // The importer takes the end of its input for the end of the document: a
  // download that failed part way can still have given it a whole one.
  if (resource->ReadFailed) {
    LogMessageF(Environment_, 0,
                "KVR5601E: The DXL of Design Element '%s' could not be read to its end; the element is not imported.",
                element->Name);
    resource.reset();
    DeleteImporter();
    *discard = true;
    return ElementOutcome::Failed;
  }
  resource.reset();
  // A DXL that is not the one published goes before anything is committed.
  if (!CheckImportedDigest(element)) return ElementOutcome::Failed;

  NoteId imported = 0;
  if (lookedFor) {
    if (!FindDesignElement(collection, element, noteClass, database, &imported) || imported == 0) {
      LogMessageF(Environment_, 0, "KVR5561E: Unable to find newly imported Design Element '%s'.", element->Name);
      DeleteImporter();
      *discard = true;
      return ElementOutcome::Failed;
    }
    LogTraceF(Environment_, TraceNumber::Design,
              "KVR5564T: Check for newly imported Design Element '%s' found Note ID: 0x%.4X.",
              element->Name, imported);
    // A note of this run that the import replaced (its DXL carries the
    // universal ID of an earlier element's note) would be lost.
    auto earlier = BroughtIn_.find(imported);
    if (earlier != BroughtIn_.end()) {
      LogMessageF(Environment_, 0,
                  "KVR5585E: Design Element '%s' replaced the note (Note ID: 0x%.4X) that Design Element '%s' brought "
                  "in during this run: their DXL carry the same universal ID.",
                  element->Name, imported, earlier->second.c_str());
      return ElementOutcome::Failed;
    }
    ImportedNote_ = imported;
  }

  if (!PostProcessElement(imported, element, noteClass, database, collection)) {
    LogMessageF(Environment_, 0, "KVR5546W: Post-processing failed for Design Element '%s'.", element->Name);
    DeleteImporter();
    *discard = true;
    return ElementOutcome::Failed;
  }
  // The icon's carrier is gone by now: the icon note is no imported note.
  const NoteId recorded = element->Type == ElementType::HelpAbout   ? SpecialNote::About
                          : element->Type == ElementType::HelpUsing ? SpecialNote::Using
                                                                    : imported;
  if (recorded != 0 && !RecordImport(recorded, element, database)) return ElementOutcome::Failed;
  return ElementOutcome::Added;
}

int DesignManager::PreProcessElement(DbHandle database, DesignElement* element) {
  const NoteId replaced = element->Type == ElementType::HelpAbout ? SpecialNote::About : SpecialNote::Using;
  NotesStatus status = Environment_->Notes().NoteDelete(database, replaced, DeleteFlags);
  if (StatusCode(status) == 0 || StatusCode(status) == Err::NoteMissing) return 1;
  LogMessageF(Environment_, 0, "KVR5554E: Unable to delete the '%s' note.", element->Name);
  LogStatusText(Environment_, status);
  return 0;
}

int DesignManager::CreateImporter() {
  NotesApi& notes = Environment_->Notes();
  ImporterHandle importer = 0;
  NotesStatus status = notes.DXLCreateImporter(&importer);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5523E: DXLCreateImporter call failed.");
    LogStatusText(Environment_, status);
    return 0;
  }
  Importer_ = importer;
  for (const ImporterSetting& setting : ImporterSettings) {
    status = notes.DXLSetImporterProperty(Importer_, setting.Property, setting.Value);
    if (StatusCode(status) != 0) {
      LogMessageF(Environment_, 0, "KVR5524E: Unable to set a DXL Importer property %d to %d.", int(setting.Property),
                  int(setting.Value));
      LogStatusText(Environment_, status);
      return 0;
    }
  }
  return 1;
}

void DesignManager::LogImporterLog() {
  NotesApi& notes = Environment_->Notes();
  if (!notes.DXLImporterLoggedError(Importer_)) return;
  MemHandle log = 0;
  NotesStatus status = notes.DXLGetImporterProperty(Importer_, ImporterProperty::ResultLog, &log);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5526E: Unable to get the DXL Importer Log Handle.");
    LogStatusText(Environment_, status);
    return;
  }
  const auto* text = static_cast<const char*>(notes.MemLock(log));
  // The walk stops at the terminating zero, or at the end of the block if it has none.
  const uint32_t size = text != nullptr ? notes.MemSize(log) : 0;
  char line[MaxLogLine + 1];
  size_t length = 0;
  for (uint32_t i = 0; i < size && text[i] != 0; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      line[length] = 0;
      Environment_->LogMessage(line, 0);
      length = 0;
      // The LF of a CR LF pair goes with the CR.
      if (c == '\r' && i + 1 < size && text[i + 1] != 0) ++i;
      continue;
    }
    if (length == MaxLogLine) {
      line[length] = 0;
      Environment_->LogMessage(line, 0);
      length = 0;
    }
    line[length++] = c;
  }
  notes.MemUnlock(log);
  notes.MemFree(log);
}

void DesignManager::DeleteImporter() {
  if (Importer_ != 0) Environment_->Notes().DXLDeleteImporter(Importer_);
  Importer_ = 0;
}
