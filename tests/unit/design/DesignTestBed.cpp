#include "tests/unit/design/DesignTestBed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/sign/UserKey.h"
#include "runtime/StatusText.h"

namespace {

constexpr char TargetPath[] = "target.nsf";
constexpr char TestUser[] = "CN=Design Tester/O=Acme";

}  // namespace

NotesStatus ObservingNotesApi::NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) {
  NoteOpens.push_back({id, flags});
  return FaultInjectingNotesApi::NoteOpen(db, id, flags, out);
}

NotesStatus ObservingNotesApi::CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags,
                                                  CollectionHandle* out) {
  CollectionOpens.push_back({view, flags});
  return FaultInjectingNotesApi::CollectionOpen(viewDb, dataDb, view, flags, out);
}

bool ObservingNotesApi::DXLImporterLoggedError(ImporterHandle importer) {
  if (StandInLog) return true;
  return FaultInjectingNotesApi::DXLImporterLoggedError(importer);
}

NotesStatus ObservingNotesApi::DXLGetImporterProperty(ImporterHandle importer, uint32_t property, MemHandle* out) {
  NotesStatus status = FaultInjectingNotesApi::DXLGetImporterProperty(importer, property, out);
  if (!StandInLog || property != 11 || status != 0) return status;
  if (*out != 0) MemFree(*out);
  const uint32_t size = uint32_t(StandInLogText.size() + 1);
  status = MemAlloc(MemTypeProgram, size, out);
  if (status != 0) return status;
  std::memcpy(MemLock(*out), StandInLogText.c_str(), size);
  MemUnlock(*out);
  return 0;
}

DesignTestBed::DesignTestBed(int32_t logLevel)
    : Directory({std::string("UserName=") + TestUser}), DataDir(Directory.Path()) {
  EXPECT_EQ(CreateUserKeyPair(DataDir, TestUser), 0);
  RealEngine = std::make_unique<Engine>();
  Notes = std::make_unique<ObservingNotesApi>(RealEngine.get());
  Settings.LogLevel = logLevel;
  Settings.CreateDatabase = 1;
  std::snprintf(Settings.TargetDbName, sizeof Settings.TargetDbName, "%s", TargetPath);

  static char program[] = "tesseld";
  static char* argv[] = {program, nullptr};
  Env = std::make_unique<ExecEnvironment>(1, argv, &Settings, Platform{Notes.get(), &Http, &System, &Written});
  Db = Env->RepositoryDatabase;
  EXPECT_NE(Db, 0u) << "the target database was not created";
  Manager = std::make_unique<DesignManager>(Env.get());
  Mark();
}

DesignTestBed::~DesignTestBed() {
  if (Db != 0 && Db != Env->RepositoryDatabase) RealEngine->DbClose(Db);
  Manager.reset();
  Env.reset();
  Notes.reset();
  RealEngine.reset();
}

std::vector<std::string> DesignTestBed::Lines() {
  const std::vector<std::string>& all = Written.All();
  if (Mark_ >= all.size()) return {};
  return std::vector<std::string>(all.begin() + static_cast<long>(Mark_), all.end());
}

void DesignTestBed::Mark() { Mark_ = Written.All().size(); }

int DesignTestBed::ParseManifest(const std::string& text) {
  const int32_t level = Settings.LogLevel;
  Settings.LogLevel = LogLevel::Normal;
  // The loader ends a manifest with two zero bytes.
  std::string terminated = text + '\0';
  int result = Manager->ParseManifest(terminated.c_str());
  Settings.LogLevel = level;
  Mark();
  return result;
}

void DesignTestBed::MakeAddressBook(const std::vector<unsigned char>& formula,
                                    const std::vector<unsigned char>& collation) {
  NotesApi& notes = *RealEngine;
  ASSERT_EQ(notes.DbCreate("names.nsf", 0xFF01, false, 0x0804, 0, 0), 0);
  DbHandle book = 0;
  ASSERT_EQ(notes.DbOpen("names.nsf", &book), 0);
  NoteId id = 0;
  ASSERT_EQ(notes.DbSpecialNoteId(book, 0x8020, &id), 0);
  NoteHandle note = 0;
  ASSERT_EQ(notes.NoteOpen(book, id, 0, &note), 0);
  notes.ItemDelete(note, "$Formula");
  notes.ItemDelete(note, "$Collation");
  EXPECT_EQ(notes.ItemAppend(note, ItemFlagSummary, "$Formula", ItemType::Formula, formula.data(),
                             uint32_t(formula.size())),
            0);
  EXPECT_EQ(notes.ItemAppend(note, ItemFlagSummary, "$Collation", CollationType, collation.data(),
                             uint32_t(collation.size())),
            0);
  EXPECT_EQ(notes.NoteUpdate(note, 1), 0);
  notes.NoteClose(note);
  notes.DbClose(book);
}

std::string DesignTestBed::WriteFile(const std::string& name, const std::string& content) {
  std::string path = DataDir + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return "file://" + path;
}

NoteId DesignTestBed::AddDesignNote(const NewDesignNote& wanted) {
  NotesApi& notes = *RealEngine;
  NoteHandle note = 0;
  EXPECT_EQ(notes.NoteCreate(Db, &note), 0);
  notes.NoteSetInfo(note, NoteField::Class, &wanted.Class);
  EXPECT_EQ(notes.ItemSetText(note, "$TITLE", wanted.Title.c_str(), 0xFFFF), 0);
  for (const NewItem& item : wanted.Items)
    EXPECT_EQ(notes.ItemAppend(note, ItemFlagSummary, item.Name.c_str(), item.Type, item.Value.data(),
                               uint32_t(item.Value.size())),
              0);
  EXPECT_EQ(notes.NoteUpdate(note, 1), 0);
  NoteId id = 0;
  notes.NoteGetInfo(note, NoteField::Id, &id);
  notes.NoteClose(note);
  return id;
}

std::string DesignTestBed::UnidOf(NoteId id) {
  NoteHandle note = 0;
  if (RealEngine->NoteOpen(Db, id, 0, &note) != 0) return "";
  OriginatorId originator = {};
  RealEngine->NoteGetInfo(note, NoteField::Originator, &originator);
  RealEngine->NoteClose(note);
  char text[33];
  std::snprintf(text, sizeof text, "%08X%08X%08X%08X", originator.Unid.File[1], originator.Unid.File[0],
                originator.Unid.Note[1], originator.Unid.Note[0]);
  return text;
}

std::string DesignTestBed::TitleOf(NoteId id) {
  NoteHandle note = 0;
  if (RealEngine->NoteOpen(Db, id, 0, &note) != 0) return "";
  char title[512] = {};
  RealEngine->ItemTextListEntry(note, "$TITLE", 0, title, sizeof title);
  RealEngine->NoteClose(note);
  return title;
}

uint16_t DesignTestBed::ClassOf(NoteId id) {
  NoteHandle note = 0;
  if (RealEngine->NoteOpen(Db, id, 0, &note) != 0) return 0;
  uint16_t noteClass = 0;
  RealEngine->NoteGetInfo(note, NoteField::Class, &noteClass);
  RealEngine->NoteClose(note);
  return noteClass;
}

bool DesignTestBed::ItemValue(NoteId id, const char* name, std::vector<unsigned char>* value, uint16_t* type) {
  NoteHandle note = 0;
  if (RealEngine->NoteOpen(Db, id, 0, &note) != 0) return false;
  BlockId item = {};
  BlockId block = {};
  uint16_t itemType = 0;
  uint32_t length = 0;
  bool found = RealEngine->ItemInfo(note, name, &item, &itemType, &block, &length) == 0;
  if (found) {
    const auto* bytes = static_cast<const unsigned char*>(RealEngine->BlockLock(block));
    value->assign(bytes + sizeof(uint16_t), bytes + length);
    RealEngine->BlockUnlock(block);
    if (type != nullptr) *type = itemType;
  }
  RealEngine->NoteClose(note);
  return found;
}

bool DesignTestBed::NoteExists(NoteId id) {
  NoteHandle note = 0;
  if (RealEngine->NoteOpen(Db, id, 0, &note) != 0) return false;
  RealEngine->NoteClose(note);
  return true;
}

DbHandle DesignTestBed::NewDatabase(const std::string& path) {
  if (Db != 0 && Db != Env->RepositoryDatabase) RealEngine->DbClose(Db);
  Db = 0;
  EXPECT_EQ(RealEngine->DbCreate(path.c_str(), 0xFF01, false, 0x0804, 0, 0), 0);
  EXPECT_EQ(RealEngine->DbOpen(path.c_str(), &Db), 0);
  return Db;
}

uint32_t DesignTestBed::CollectionDocuments(CollectionHandle collection) {
  MemHandle block = 0;
  uint32_t count = 0;
  if (RealEngine->CollectionStatistics(collection, &block) != 0) return 0;
  std::memcpy(&count, RealEngine->MemLock(block), sizeof count);
  RealEngine->MemUnlock(block);
  RealEngine->MemFree(block);
  return count;
}

CollectionHandle DesignTestBed::OpenDesignCollection() {
  CollectionHandle collection = 0;
  NotesStatus status = RealEngine->CollectionOpen(Db, Db, SpecialNote::DesignCollection, 4, &collection);
  if (StatusCode(status) == Err::CollectionMissing)
    status = RealEngine->CollectionOpen(Db, Db, SpecialNote::DesignCollection, 0, &collection);
  EXPECT_EQ(StatusCode(status), 0);
  return collection;
}

std::string DesignTestBed::StatusLine(NotesStatus status) {
  char line[512];
  FormatStatusText(status, Env.get(), line);
  return line;
}

std::vector<DesignTestBed::NoteSummary> DesignTestBed::ListNotes(uint16_t noteClass) {
  std::vector<NoteSummary> notes;
  TimeDate since;
  RealEngine->WildcardTime(&since);
  MemHandle table = 0;
  if (RealEngine->IdTableOfClass(Db, &since, noteClass, &table) != 0) return notes;
  NoteId id = 0;
  for (bool first = true; RealEngine->IdTableScan(table, first, &id); first = false)
    notes.push_back({id, ClassOf(id), TitleOf(id)});
  RealEngine->MemFree(table);
  return notes;
}
