// The design manager: loads the design manifest and applies its design sets
// to the target database, one element at a time, then makes sure the
// database has a default view. It owns the manifest, the resource loader and
// the DXL importer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "design/DesignManifest.h"
#include "platform/HttpApi.h"
#include "platform/NotesTypes.h"

class ExecEnvironment;
class KVResourceLoader;

// Shown each manifest text a load brings, before it is parsed, so that a
// manifest check can look at the bytes as written.
class ManifestTextObserver {
 public:
  // size bytes of text, followed by two zero bytes.
  virtual void ManifestTextLoaded(const char* text, uint32_t size) = 0;

 protected:
  ~ManifestTextObserver() = default;
};

class DesignManager {
 public:
  explicit DesignManager(ExecEnvironment* environment);
  ~DesignManager();
  DesignManager(const DesignManager&) = delete;
  DesignManager& operator=(const DesignManager&) = delete;

  // Loading (lifecycle and manifest).
  int LoadManifest(const char* source);
  int ParseManifest(const char* text);
  void DiscardManifest();
  void GetVersionText(char buffer[50]);
  void GetDatabaseTitle(char buffer[128]);
  // The line of the text (numbered as an editor numbers it, blank lines
  // included) that the last parse handled last; 0 when it handled none.
  int32_t LastParsedLine() const { return LastParsedLine_; }
  void ObserveManifestText(ManifestTextObserver* observer) { TextObserver_ = observer; }

  // Applying the design sets.
  int ApplyAllDesignSets();
  int ApplyDesignSet(DbHandle database, const char* setName);
  DesignSet* FindDesignSet(const char* name);

  // One element.
  // What updating an element would do to the database as it stands.
  enum class ElementAction { Add, Replace, Keep, Skip, Fail };
  // Decides it from the design search and, in an update of an element with
  // a digest, from the import record of the note found; writes nothing. A
  // failure's messages are logged. *existing: the note found, 0 when none.
  ElementAction DecideElement(DesignElement* element, DbHandle database, CollectionHandle collection,
                              NoteId* existing);
  // -S or the element's SIGN option.
  bool SigningAsked(const DesignElement* element) const;
  int UpdateDesignElement(DesignElement* element, DbHandle database, CollectionHandle collection);
  int PreProcessElement(DbHandle database, DesignElement* element);
  int CreateImporter();
  void LogImporterLog();
  int FindDesignElement(CollectionHandle collection, DesignElement* element, uint16_t noteClass,
                        DbHandle database, NoteId* found);
  int PostProcessElement(NoteId id, DesignElement* element, uint16_t noteClass, DbHandle database,
                         CollectionHandle collection);
  void FixAgentSchedule(NoteId id, DbHandle database);
  int RebuildDesignCollection(DbHandle database);

  // The default view.
  void EnsureDefaultView(DbHandle database);
  NoteId FindFirstView(DbHandle database);
  int CreateDefaultView(DbHandle database);

  DesignManifest* Manifest() const { return Manifest_.get(); }
  int32_t SetsApplied() const { return SetsApplied_; }
  int32_t ElementsAdded() const { return ElementsAdded_; }
  int32_t ElementsSkipped() const { return ElementsSkipped_; }

 private:
  // How one element's update ended, before its transaction is committed.
  enum class ElementOutcome { Added, Skipped, Failed };
  // The element's work inside its transaction; discard is set when the
  // manifest must go once the transaction has ended, replaced when a note
  // was deleted on the way.
  ElementOutcome UpdateElementInTransaction(DesignElement* element, DbHandle database, CollectionHandle collection,
                                            bool* discard, bool* replaced);
  void DeleteImporter();
  // Fetching ahead: tells the HTTP client which elements' URLs the run will
  // request, in order, and ends its downloads ahead again.
  void ExpectElementDownloads();
  void EndElementDownloads();
  FetchAheadLimits FetchAheadSettings();
  // What the database's design notes hold for the prediction: their UNIDs,
  // and with digests the DXL digests (and signing) of the intact imports.
  struct DesignNotesSeen {
    std::set<std::string> Unids;
    std::set<std::pair<std::string, bool>> Kept;
  };
  // False when some note could not be read.
  bool CollectDesignNotes(DbHandle database, bool digests, DesignNotesSeen* seen);
  // The digest steps (ElementDigest.cpp): the digest of the DXL just
  // imported, checked against the element's; the record of the import in
  // its note; whether the note found is unchanged since an import of the
  // element's DXL. Each logs its failure and returns 0.
  int CheckImportedDigest(DesignElement* element);
  int RecordImport(NoteId id, DesignElement* element, DbHandle database);
  int ElementUnchanged(DesignElement* element, DbHandle database, NoteId id, bool* unchanged);
  ElementAction DecideHelpDocument(DesignElement* element, DbHandle database, NoteId* existing);

  std::unique_ptr<DesignManifest> Manifest_;
  ExecEnvironment* Environment_;
  std::unique_ptr<KVResourceLoader> Loader_;
  ImporterHandle Importer_ = 0;
  int32_t SetsApplied_ = 0;
  int32_t ElementsAdded_ = 0;
  int32_t ElementsSkipped_ = 0;
  // The notes this run has brought in (committed), by note ID, with the
  // name of the element that brought each: a later element of the run must
  // neither replace nor delete one of them. ImportedNote_: the note of the
  // element being updated, once found after its import.
  std::map<NoteId, std::string> BroughtIn_;
  NoteId ImportedNote_ = 0;
  // The digest of the DXL the element being updated was imported from.
  char ImportedDigest_[ElementDigestLength + 1] = {};
  int32_t LastParsedLine_ = 0;
  // The manifest was loaded from a URL: its elements may name URLs only.
  bool ManifestFromWeb_ = false;
  ManifestTextObserver* TextObserver_ = nullptr;
  bool FetchingAhead_ = false;
  FetchAheadLimits FetchAheadLimits_;
};
