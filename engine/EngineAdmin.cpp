/*
 * Gives an administration tool plain functions over the engine, so that it needs neither the store
 * classes nor the signing and DXL code directly. Calls on an open database turn their handle into
 * the store object and pass the store's status back unchanged. Calls on servers, keys and settings
 * work from the engine's data directory instead, and the value decoders need no engine at all.
 * Results come back through out pointers, which the caller must supply. Nothing is kept between
 * calls except the lock that a SettingsLock object owns, and a caller takes that lock before it
 * creates a user key.
 */
#include "engine/EngineAdmin.h"

#include <string_view>

#include "engine/EngineErrors.h"
#include "engine/ImportRecordItems.h"
#include "engine/collection/DesignIndex.h"
#include "engine/dxl/DxlWriter.h"
#include "engine/formula/FormulaImage.h"
#include "engine/sign/ContentDigest.h"
#include "engine/sign/NoteSignature.h"
#include "engine/sign/UserKey.h"
#include "engine/store/DataPaths.h"
#include "engine/store/FileObject.h"
#include "engine/store/LayoutUpgrade.h"
#include "engine/store/NotesIni.h"
#include "engine/store/ServerRegistry.h"
#include "engine/store/SettingsLock.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreSchema.h"
#include "engine/store/TextList.h"
#include "engine/store/TimeDates.h"

namespace admin {

namespace {

// Runs call on the store of an open database.
template <typename Call>
NotesStatus OnStore(Engine& engine, DbHandle db, Call call) {
  // The handle is looked up afresh on each call, so one that no longer names a database ends as
  // InvalidHandle before the call runs.
  store::Database* found = engine.DbStore(db);
  return found == nullptr ? EngineErr::InvalidHandle : call(*found);
}

}  // namespace

// The lambda captures by reference, which holds here and in the wrappers below because OnStore
// runs it before returning and does not keep it.
NotesStatus ListNotes(Engine& engine, DbHandle db, uint16_t classMask, std::vector<store::NoteSummary>* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.ListNotes(classMask, out); });
}

NotesStatus ReadNote(Engine& engine, DbHandle db, NoteId id, store::StoredNote* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.ReadNote(id, out); });
}

NotesStatus ReadNoteItems(Engine& engine, DbHandle db, NoteId id, const std::string& name, store::StoredNote* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.ReadNoteItems(id, name, out); });
}

NotesStatus ReadNoteDeferring(Engine& engine, DbHandle db, NoteId id, size_t inlineBytes, size_t budgetBytes,
                              store::StoredNote* out) {
  return OnStore(engine, db,
                 [&](store::Database& s) { return s.ReadNoteDeferring(id, inlineBytes, budgetBytes, out); });
}

NotesStatus ItemCount(Engine& engine, DbHandle db, NoteId id, size_t* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.ItemCount(id, out); });
}

NotesStatus SpecialNote(Engine& engine, DbHandle db, uint16_t slot, NoteId* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.SpecialNote(slot, out); });
}

NotesStatus SpecialNotes(Engine& engine, DbHandle db, std::map<uint16_t, NoteId>* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.SpecialNotes(out); });
}

// The two signature names are compared exactly, case included; import record names are left to
// IsImportRecordItem.
bool IsEngineRecordItem(const std::string& name) {
  return name == SignatureItemName || name == SignerItemName || IsImportRecordItem(name);
}

NotesStatus ReplicaId(Engine& engine, DbHandle db, TimeDate* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.ReplicaId(out); });
}

NotesStatus ReadAcl(Engine& engine, DbHandle db, std::vector<store::AclEntry>* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.ReadAcl(out); });
}

NotesStatus IntegrityCheck(Engine& engine, DbHandle db, std::vector<std::string>* problems) {
  return OnStore(engine, db, [&](store::Database& s) { return s.IntegrityCheck(problems); });
}

NotesStatus NeedsFixup(Engine& engine, DbHandle db, bool* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.NeedsFixup(out); });
}

NotesStatus SetNeedsFixup(Engine& engine, DbHandle db, bool value) {
  return OnStore(engine, db, [&](store::Database& s) { return s.SetNeedsFixup(value); });
}

NotesStatus FixupInProgress(Engine& engine, DbHandle db, uint32_t* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.FixupInProgress(out); });
}

NotesStatus SetFixupInProgress(Engine& engine, DbHandle db, uint32_t opens) {
  return OnStore(engine, db, [&](store::Database& s) { return s.SetFixupInProgress(opens); });
}

NotesStatus LastFixup(Engine& engine, DbHandle db, TimeDate* out, bool* present) {
  return OnStore(engine, db, [&](store::Database& s) { return s.LastFixup(out, present); });
}

// These three calls use the same collection functions as Engine::CollectionOpen. After a drop, an
// open of the design collection with flags 0 builds the index again, while one with other flags
// gets Err::CollectionMissing.
NotesStatus DesignIndexDropped(Engine& engine, DbHandle db, bool* dropped) {
  return OnStore(engine, db, [&](store::Database& s) { return collection::DesignIndexDropped(s, dropped); });
}

NotesStatus CreateDesignIndex(Engine& engine, DbHandle db) {
  return OnStore(engine, db, [](store::Database& s) { return collection::CreateDesignIndex(s); });
}

NotesStatus DropDesignIndex(Engine& engine, DbHandle db) {
  return OnStore(engine, db, [](store::Database& s) { return collection::DropDesignIndex(s); });
}

// Takes a path and not a handle, because a file of an earlier layout cannot be opened to get one.
// DbFile first turns the database path into the file to convert.
NotesStatus UpgradeLayout(Engine& engine, const std::string& path, LayoutUpgrade* out,
                          std::vector<std::string>* differences) {
  std::string file;
  NotesStatus status = engine.DbFile(path.c_str(), &file);
  int64_t from = 0;
  if (status == 0) status = store::UpgradeLayout(file, &from, differences);
  // Written on success alone, so after a failure *out still holds what the caller put there.
  if (status == 0) *out = {from, store::SchemaVersion};
  return status;
}

NotesStatus SignedNotes(Engine& engine, DbHandle db, std::vector<NoteId>* out) {
  return OnStore(engine, db, [&](store::Database& s) { return s.SignedNotes(out); });
}

// Does its own handle lookup because OnStore can return only a NotesStatus, and a bad handle has
// to become a SignatureCheck here. In that case *signer is not touched.
SignatureCheck CheckSignature(Engine& engine, DbHandle db, const store::StoredNote& note, std::string* signer) {
  store::Database* found = engine.DbStore(db);
  if (found == nullptr) return SignatureCheck::Unreadable;
  // NoteValues gives the check the store from which deferred values are read, so db should be the
  // database the note came from.
  return CheckNoteSignature(engine.DataDirectory(), note, NoteValues{found}, signer);
}

NotesStatus CreateUserKey(Engine& engine, const std::string& userName, bool rebind, std::string* boundTo) {
  return CreateUserKeyPair(engine.DataDirectory(), userName, rebind, boundTo);
}

bool SettingFits(const std::string& name, const std::string& value) { return store::IniLineFits(name, value); }

// Construction can end without the lock, so callers must ask Held() before they change anything.
SettingsLock::SettingsLock(const Engine& engine) : Lock_(std::make_unique<store::SettingsLock>(engine.DataDirectory())) {}

// Defined here because the header only declares store::SettingsLock, and unique_ptr needs the
// complete type to delete it.
SettingsLock::~SettingsLock() = default;

bool SettingsLock::Held() const { return Lock_->Held(); }

uint16_t DefaultServerBuild() { return store::DefaultServerBuild; }

bool ServerDirectory(const Engine& engine, const std::string& canonicalName, std::string* directory) {
  store::ServerEntry entry;
  // An unregistered name leaves *directory as it was.
  if (!store::FindServer(engine.DataDirectory(), canonicalName, &entry)) return false;
  *directory = entry.Directory;
  return true;
}

std::vector<std::string> ServerDirectories(const Engine& engine) {
  std::vector<std::string> out;
  for (const store::ServerEntry& s : store::ReadServers(engine.DataDirectory())) out.push_back(s.Directory);
  return out;
}

// Reports one problem at a time: the directory is looked at only once the name has passed.
std::string ServerProblem(const std::string& canonicalName, const std::string& directory) {
  std::string problem = store::ServerNameProblem(canonicalName);
  if (problem.empty()) problem = store::ServerFieldProblem("directory", directory);
  return problem;
}

bool RegisterServer(const Engine& engine, const std::string& canonicalName, const std::string& directory,
                    uint16_t build, std::string* problem) {
  // The braces fill the entry by position, so their order must match ServerEntry. The build is
  // passed as given; a caller without one uses DefaultServerBuild().
  return store::RegisterServer(engine.DataDirectory(), {canonicalName, directory, build}, problem);
}

bool MakeDirectories(const std::string& path) { return store::MakeDirectories(path); }

std::string TimeText(const TimeDate& time) { return store::TimeText(time); }

bool DecodeTextList(const std::vector<unsigned char>& value, std::vector<std::string>* out) {
  return store::DecodeTextList(value.data(), value.size(), out);
}

bool FormulaSource(const std::vector<unsigned char>& value, std::string* out) {
  FormulaImage image;
  // The view carries an explicit length, so zero bytes inside the compiled formula do not cut it
  // short. A formula that decodes but has an empty source counts as a failure too, and *out stays
  // unchanged.
  if (!DecodeFormula(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()), &image) ||
      image.Source.empty())
    return false;
  *out = image.Source;
  return true;
}

// Decodes the whole attachment but hands on only its name, byte count and time; *out is written
// once decoding has succeeded.
bool DecodeAttachedFile(const std::vector<unsigned char>& value, AttachedFile* out) {
  store::FileObject file;
  if (!store::DecodeFileObject(value, &file)) return false;
  out->Name = file.Name;
  out->Size = file.Data.size();
  out->Modified = file.Modified;
  return true;
}

std::string ContentDigestOf(const std::function<size_t(unsigned char* buffer, size_t size)>& read) {
  ContentDigest digest;
  std::vector<unsigned char> buffer(64u << 10);
  // Short reads are fine, since just the bytes counted are added: 100000 bytes may arrive as
  // 65536, then 34464, then 0. The count must not exceed the buffer size. As 0 means the end, a
  // reader that returns it on failure has to report that failure by other means.
  for (size_t count; (count = read(buffer.data(), buffer.size())) != 0;) digest.Add(buffer.data(), count);
  return digest.Hex();
}

const char* DesignElementOf(const store::StoredNote& note) { return DxlDesignElementOf(note); }

bool WriteDxl(const store::StoredNote& note, std::string* out, DxlProblem* problem) {
  DxlUnwritable unwritable;
  // On success *problem is not touched; on failure the writer's own record is copied into
  // DxlProblem, which keeps DxlWriter.h out of the public header.
  if (WriteDxlNote(note, out, &unwritable)) return true;
  problem->Item = unwritable.Item;
  problem->Why = unwritable.Why;
  return false;
}

}  // namespace admin
