// A small in-memory NotesApi for tests that need no databases: the runtime,
// names, memory, server console and error families behave; every other
// operation fails with FakeNotesApi::Unsupported.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/NotesApi.h"

class FakeNotesApi : public NotesApi {
 public:
  static constexpr NotesStatus Unsupported = 0x0100;

  // What the runtime reports: the user's canonical name and notes.ini settings.
  std::string User = "CN=Test User/O=Example";
  std::map<std::string, std::string> Settings;
  // Lines written to the server console, in order.
  std::vector<std::string> ConsoleLines;
  bool Started = false;
  int StartCount = 0;
  int TerminateCount = 0;

  size_t OpenBlockCount() const { return Blocks_.size(); }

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
  NotesStatus ServerLatency(const char* server, uint32_t timeoutMs, ServerLatencyInfo* out) override;

  NotesStatus MemAlloc(uint16_t type, uint32_t size, MemHandle* out) override;
  NotesStatus MemRealloc(MemHandle block, uint32_t size) override;
  void* MemLock(MemHandle block) override;
  void MemUnlock(MemHandle block) override;
  uint32_t MemSize(MemHandle block) override;
  NotesStatus MemFree(MemHandle block) override;

  // "Error text of 0x%04X" for every code but 0, which has none.
  uint16_t ErrorText(NotesStatus code, char* out, size_t size) override;

  NotesStatus DbCreate(const char*, uint16_t, bool, uint16_t, uint8_t, int64_t) override { return Unsupported; }
  NotesStatus DbOpen(const char*, DbHandle*) override { return Unsupported; }
  NotesStatus DbClose(DbHandle) override { return Unsupported; }
  NotesStatus NetPathBuild(const char* port, const char* server, const char* file, char* out, size_t size) override;
  NotesStatus NetPathSplit(const char* path, char* server, size_t serverSize, char* file, size_t fileSize) override;
  NotesStatus DbPath(DbHandle, char*, size_t) override { return Unsupported; }
  NotesStatus DbInfoGet(DbHandle, char*) override { return Unsupported; }
  void DbInfoModify(char*, uint16_t, const char*) override {}
  NotesStatus DbInfoSet(DbHandle, const char*) override { return Unsupported; }
  NotesStatus DbVersionRecord(DbHandle, VersionRecord*) override { return Unsupported; }
  NotesStatus DbBuildNumber(DbHandle, uint16_t*) override { return Unsupported; }
  NotesStatus ProgramDirectory(char*, size_t) override { return Unsupported; }
  NotesStatus LibraryLoad(const char*, LibraryHandle*) override { return Unsupported; }
  void LibraryUnload(LibraryHandle) override {}

  NotesStatus TransactionBegin(DbHandle) override { return Unsupported; }
  NotesStatus TransactionCommit(DbHandle) override { return Unsupported; }
  NotesStatus TransactionRollback(DbHandle) override { return Unsupported; }

  NotesStatus AclCreate(MemHandle*) override { return Unsupported; }
  NotesStatus AclAddEntry(MemHandle, const char*, uint16_t, const uint8_t*, uint16_t) override { return Unsupported; }
  NotesStatus AclUpdateEntry(MemHandle, const char*, uint16_t, const char*, uint16_t, const uint8_t*,
                             uint16_t) override {
    return Unsupported;
  }
  NotesStatus AclStore(DbHandle, MemHandle, uint32_t, uint32_t) override { return Unsupported; }

  NotesStatus NoteCreate(DbHandle, NoteHandle*) override { return Unsupported; }
  NotesStatus NoteOpen(DbHandle, NoteId, uint16_t, NoteHandle*) override { return Unsupported; }
  void NoteGetInfo(NoteHandle, NoteField, void*) override {}
  void NoteSetInfo(NoteHandle, NoteField, const void*) override {}
  NotesStatus NoteUpdate(NoteHandle, uint16_t) override { return Unsupported; }
  NotesStatus NoteClose(NoteHandle) override { return Unsupported; }
  NotesStatus NoteDelete(DbHandle, NoteId, uint16_t) override { return Unsupported; }
  NotesStatus NoteSign(NoteHandle) override { return Unsupported; }
  NotesStatus ItemSetText(NoteHandle, const char*, const char*, uint16_t) override { return Unsupported; }
  NotesStatus ItemAppend(NoteHandle, uint16_t, const char*, uint16_t, const void*, uint32_t) override {
    return Unsupported;
  }
  NotesStatus ItemDelete(NoteHandle, const char*) override { return Unsupported; }
  NotesStatus ItemInfo(NoteHandle, const char*, BlockId*, uint16_t*, BlockId*, uint32_t*) override {
    return Unsupported;
  }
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
  std::map<MemHandle, std::vector<unsigned char>> Blocks_;
  MemHandle NextBlock_ = 1;
  uint32_t Clock_ = 0;
};
