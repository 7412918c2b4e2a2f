// A small in-memory NotesApi: the runtime, names, memory, server console and
// error families behave, and databases are entries of a map by the name they
// are opened with (a network path included) that hold a version record, a
// build number, an ACL and a title. Every other operation fails with
// FakeNotesApi::Unsupported.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/NotesApi.h"

struct FakeAclEntry {
  std::string Name;  // "" is the default entry
  uint16_t Level;
  uint16_t Flags;
  bool operator==(const FakeAclEntry&) const = default;
};

struct FakeDatabase {
  VersionRecord Version = {};
  uint16_t Build = 0;
  std::vector<FakeAclEntry> Acl;
  char Info[128] = {};
  // Its icon note carries the mark of a creation that has not completed
  // (a database DbCreate makes does); the icon note is the one note the
  // fake opens, and it reads only that item.
  bool CreationIncomplete = false;
};

class FakeNotesApi : public NotesApi {
 public:
  static constexpr NotesStatus Unsupported = 0x0100;
  static constexpr NotesStatus NoSuchFile = 0x0103;
  static constexpr NotesStatus InvalidHandle = 0x0106;

  // What the runtime reports: the user's canonical name and notes.ini settings.
  std::string User = "CN=Test User/O=Example";
  std::map<std::string, std::string> Settings;
  // Lines written to the server console, in order.
  std::vector<std::string> ConsoleLines;
  std::map<std::string, FakeDatabase> Databases;
  ServerLatencyInfo Latency = {};
  bool Started = false;
  int StartCount = 0;
  int TerminateCount = 0;

  size_t OpenBlockCount() const { return Blocks_.size(); }
  size_t OpenDatabaseCount() const { return OpenDbs_.size(); }

  NotesStatus RuntimeStart(int argc, char** argv) override;
  void RuntimeTerminate() override;
  bool ReadSetting(const char* name, char* out, size_t size) override;
  void CurrentTime(TimeDate* out) override;
  void WildcardTime(TimeDate* out) override;

  NotesStatus UserName(char* out, size_t size) override;
  NotesStatus AbbreviateName(const char* name, char* out, size_t size, uint16_t* length) override;
  NotesStatus CanonicalizeName(const char* name, char* out, size_t size, uint16_t* length) override;

  NotesStatus ConsoleLine(const char* text, int32_t statusNumber) override;
  NotesStatus ConsoleCommand(const char* server, const char* command, MemHandle* reply) override;
  // Gives Latency.
  NotesStatus ServerLatency(const char* server, uint32_t timeoutMs, ServerLatencyInfo* out) override;

  NotesStatus MemAlloc(uint16_t type, uint32_t size, MemHandle* out) override;
  NotesStatus MemRealloc(MemHandle block, uint32_t size) override;
  void* MemLock(MemHandle block) override;
  void MemUnlock(MemHandle block) override;
  uint32_t MemSize(MemHandle block) override;
  NotesStatus MemFree(MemHandle block) override;

  // "Error text of 0x%04X" for every code but 0, which has none.
  uint16_t ErrorText(NotesStatus code, char* out, size_t size) override;

  NotesStatus DbCreate(const char* path, uint16_t dbClass, bool force, uint16_t options, uint8_t encryption,
                       int64_t maxSize) override;
  NotesStatus DbOpen(const char* path, DbHandle* out) override;
  NotesStatus DbClose(DbHandle db) override;
  NotesStatus NetPathBuild(const char* port, const char* server, const char* file, char* out, size_t size) override;
  NotesStatus NetPathSplit(const char* path, char* server, size_t serverSize, char* file, size_t fileSize) override;
  NotesStatus DbPath(DbHandle, char*, size_t) override { return Unsupported; }
  NotesStatus DbInfoGet(DbHandle db, char info[128]) override;
  // Part 0 is the whole buffer here: the title.
  void DbInfoModify(char info[128], uint16_t part, const char* text) override;
  NotesStatus DbInfoSet(DbHandle db, const char info[128]) override;
  NotesStatus DbVersionRecord(DbHandle db, VersionRecord* out) override;
  NotesStatus DbBuildNumber(DbHandle db, uint16_t* build) override;
  // "/notes/"; its one library is "/notes/nnotes.dll", whose functions FakeSystemApi gives.
  NotesStatus ProgramDirectory(char* out, size_t size) override;
  NotesStatus LibraryLoad(const char* path, LibraryHandle* out) override;
  void LibraryUnload(LibraryHandle) override { --LoadedLibraries; }
  int LoadedLibraries = 0;

  NotesStatus TransactionBegin(DbHandle) override { return Unsupported; }
  NotesStatus TransactionCommit(DbHandle) override { return Unsupported; }
  NotesStatus TransactionRollback(DbHandle) override { return Unsupported; }

  // An ACL is a memory block; its entries are kept aside until it is stored.
  NotesStatus AclCreate(MemHandle* acl) override;
  NotesStatus AclAddEntry(MemHandle acl, const char* name, uint16_t level, const uint8_t privileges[10],
                          uint16_t flags) override;
  NotesStatus AclUpdateEntry(MemHandle acl, const char* name, uint16_t updateFlags, const char* newName,
                             uint16_t level, const uint8_t privileges[10], uint16_t flags) override;
  NotesStatus AclStore(DbHandle db, MemHandle acl, uint32_t a, uint32_t b) override;

  NotesStatus NoteCreate(DbHandle, NoteHandle*) override { return Unsupported; }
  NotesStatus NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) override;
  void NoteGetInfo(NoteHandle, NoteField, void*) override {}
  void NoteSetInfo(NoteHandle, NoteField, const void*) override {}
  NotesStatus NoteUpdate(NoteHandle, uint16_t) override { return Unsupported; }
  NotesStatus NoteClose(NoteHandle note) override;
  NotesStatus NoteDelete(DbHandle, NoteId, uint16_t) override { return Unsupported; }
  NotesStatus NoteSign(NoteHandle) override { return Unsupported; }
  NotesStatus NoteRecordImport(NoteHandle, const char*, bool) override { return Unsupported; }
  NotesStatus NoteImportRecord(NoteHandle, ImportRecord*) override { return Unsupported; }
  NotesStatus ItemSetText(NoteHandle, const char*, const char*, uint16_t) override { return Unsupported; }
  NotesStatus ItemAppend(NoteHandle, uint16_t, const char*, uint16_t, const void*, uint32_t) override {
    return Unsupported;
  }
  NotesStatus ItemDelete(NoteHandle, const char*) override { return Unsupported; }
  NotesStatus ItemInfo(NoteHandle note, const char* name, BlockId* item, uint16_t* type, BlockId* value,
                       uint32_t* length) override;
  void* BlockLock(BlockId) override { return nullptr; }
  void BlockUnlock(BlockId) override {}
  NotesStatus ItemCopy(NoteHandle, BlockId) override { return Unsupported; }
  uint16_t ItemTextListEntry(NoteHandle, const char*, uint16_t, char*, size_t) override { return 0; }

  NotesStatus DbSpecialNoteId(DbHandle, uint16_t, NoteId*) override { return Unsupported; }
  NotesStatus DesignFindNote(DbHandle, const char*, uint16_t, NoteId*) override { return Unsupported; }
  NotesStatus IdTableOfClass(DbHandle, const TimeDate*, uint16_t, MemHandle*) override { return Unsupported; }
  bool IdTableScan(MemHandle, bool, NoteId*) override { return false; }
  NotesStatus CollectionOpen(DbHandle, DbHandle, NoteId, uint16_t, CollectionHandle*) override { return Unsupported; }
  NotesStatus CollectionUpdate(CollectionHandle) override { return Unsupported; }
  NotesStatus CollectionClose(CollectionHandle) override { return Unsupported; }
  NotesStatus CollectionStatistics(CollectionHandle, MemHandle*) override { return Unsupported; }
  NotesStatus CollectionFindByName(CollectionHandle, const char*, uint16_t, CollectionPosition*, uint32_t*) override {
    return Unsupported;
  }
  NotesStatus CollectionFindByKey(CollectionHandle, const char*, uint16_t, CollectionPosition*, uint32_t*) override {
    return Unsupported;
  }
  NotesStatus CollectionRead(CollectionHandle, CollectionPosition*, uint16_t, uint32_t, uint16_t, uint32_t, uint32_t,
                             MemHandle*, uint32_t*, uint32_t*) override {
    return Unsupported;
  }

  // Walks the summary buffer layout that NotesApi documents.
  bool SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value,
                     uint16_t* valueLength) override;

  const void* NlsInfo() override { return nullptr; }
  NotesStatus TranslateToLmbcs(const void*, uint16_t, const char*, uint16_t, char*, uint16_t, uint16_t*) override {
    return Unsupported;
  }
  void InternationalSettings(IntlFormat* out) override;
  // "W1:W0" of the two words in hexadecimal.
  NotesStatus TimeToText(const IntlFormat* intl, const TimeTextFormat* format, const TimeDate* time, char* out,
                         uint16_t size, uint16_t* length) override;
  // Day word first, then time of day.
  int TimeCompare(const TimeDate* a, const TimeDate* b) override;

  NotesStatus FormulaCompile(const char*, uint16_t, const char*, uint16_t, MemHandle*, uint16_t*,
                             FormulaError*) override {
    return Unsupported;
  }
  NotesStatus FormulaAddSummaryItem(MemHandle, const char*, uint16_t) override { return Unsupported; }
  NotesStatus FormulaMerge(MemHandle, MemHandle) override { return Unsupported; }
  NotesStatus FormulaSize(MemHandle, uint16_t*) override { return Unsupported; }
  uint16_t OdsLength(uint16_t) override { return 0; }
  void OdsWrite(void**, uint16_t, const void*, uint16_t) override {}

  NotesStatus DXLCreateImporter(ImporterHandle*) override { return Unsupported; }
  NotesStatus DXLSetImporterProperty(ImporterHandle, uint32_t, int32_t) override { return Unsupported; }
  NotesStatus DXLGetImporterProperty(ImporterHandle, uint32_t, MemHandle*) override { return Unsupported; }
  NotesStatus DXLImport(ImporterHandle, DxlReadCallback, DbHandle, void*) override { return Unsupported; }
  bool DXLImporterLoggedError(ImporterHandle) override { return false; }
  NotesStatus DXLDeleteImporter(ImporterHandle) override { return Unsupported; }

  // A memory block holding text, as console replies come.
  MemHandle NewTextBlock(const std::string& text);

 private:
  FakeDatabase* Open(DbHandle db);

  std::map<MemHandle, std::vector<unsigned char>> Blocks_;
  std::map<DbHandle, std::string> OpenDbs_;
  std::map<NoteHandle, std::string> OpenIcons_;  // by the path of their database
  std::map<MemHandle, std::vector<FakeAclEntry>> Acls_;
  MemHandle NextBlock_ = 1;
  uint32_t Clock_ = 0;
};
