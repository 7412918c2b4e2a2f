// A NotesApi that forwards every call to another one, counts the calls of
// each operation, and makes chosen calls fail: the k-th call of an
// operation (1-based), for a number of calls in a row or for good.
// A failing call returns the code as its status (false, nullptr or 0 where
// it returns no status) without reaching the wrapped API; a failing void
// call is skipped. The library that LibraryLoad gives is the wrapper's own:
// its functions count and fail as operations of their names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/NotesApi.h"
#include "tests/support/FaultPlan.h"

enum class NotesOp : uint16_t {
  RuntimeStart,
  RuntimeTerminate,
  ReadSetting,
  CurrentTime,
  WildcardTime,
  UserName,
  AbbreviateName,
  CanonicalizeName,
  ConsoleLine,
  ConsoleCommand,
  ServerLatency,
  MemAlloc,
  MemRealloc,
  MemLock,
  MemUnlock,
  MemSize,
  MemFree,
  ErrorText,
  DbCreate,
  DbOpen,
  DbClose,
  NetPathBuild,
  NetPathSplit,
  DbPath,
  DbInfoGet,
  DbInfoModify,
  DbInfoSet,
  DbVersionRecord,
  DbBuildNumber,
  ProgramDirectory,
  LibraryLoad,
  LibraryUnload,
  TransactionBegin,
  TransactionCommit,
  TransactionRollback,
  AclCreate,
  AclAddEntry,
  AclUpdateEntry,
  AclStore,
  NoteCreate,
  NoteOpen,
  NoteGetInfo,
  NoteSetInfo,
  NoteUpdate,
  NoteClose,
  NoteDelete,
  NoteSign,
  ItemSetText,
  ItemAppend,
  ItemDelete,
  ItemInfo,
  BlockLock,
  BlockUnlock,
  ItemCopy,
  ItemTextListEntry,
  DbSpecialNoteId,
  DesignFindNote,
  IdTableOfClass,
  IdTableScan,
  CollectionOpen,
  CollectionUpdate,
  CollectionClose,
  CollectionStatistics,
  CollectionFindByName,
  CollectionFindByKey,
  CollectionRead,
  SummaryLocate,
  NlsInfo,
  TranslateToLmbcs,
  InternationalSettings,
  TimeToText,
  TimeCompare,
  FormulaCompile,
  FormulaAddSummaryItem,
  FormulaMerge,
  FormulaSize,
  OdsLength,
  OdsWrite,
  DXLCreateImporter,
  DXLSetImporterProperty,
  DXLGetImporterProperty,
  DXLImport,
  DXLImporterLoggedError,
  DXLDeleteImporter,
  NSFDbSetSpecialNoteID,
  NSFDbFileSummary,
  Count,
};

const char* NotesOpName(NotesOp op);
// false when no operation has that name.
bool ParseNotesOp(const char* name, NotesOp* op);

class FaultInjectingNotesApi : public NotesApi {
 public:
  FaultInjectingNotesApi(NotesApi* inner);
  ~FaultInjectingNotesApi() override;

  // Calls first to first + times - 1 of op fail with code; times 0: every call from first on.
  void FailCall(NotesOp op, uint32_t first, uint32_t code, uint32_t times = 1) {
    Plan_.Fail(static_cast<size_t>(op), first, code, times);
  }
  // The same by operation name; false for a name that is no operation.
  bool FailCall(const char* op, uint32_t first, uint32_t code, uint32_t times = 1);
  // Forgets every planned failure; the counts go on.
  void ClearFailures() { Plan_.Clear(); }
  uint32_t Calls(NotesOp op) const { return Plan_.Calls(static_cast<size_t>(op)); }
  // The count of every operation called at least once, by name.
  std::map<std::string, uint32_t> CallCounts() const;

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
  uint16_t ErrorText(NotesStatus code, char* out, size_t size) override;
  NotesStatus DbCreate(const char* path, uint16_t dbClass, bool force, uint16_t options, uint8_t encryption,
                       int64_t maxSize) override;
  NotesStatus DbOpen(const char* path, DbHandle* out) override;
  NotesStatus DbClose(DbHandle db) override;
  NotesStatus NetPathBuild(const char* port, const char* server, const char* file, char* out, size_t size) override;
  NotesStatus NetPathSplit(const char* path, char* server, size_t serverSize, char* file, size_t fileSize) override;
  NotesStatus DbPath(DbHandle db, char* out, size_t size) override;
  NotesStatus DbInfoGet(DbHandle db, char info[128]) override;
  void DbInfoModify(char info[128], uint16_t part, const char* text) override;
  NotesStatus DbInfoSet(DbHandle db, const char info[128]) override;
  NotesStatus DbVersionRecord(DbHandle db, VersionRecord* out) override;
  NotesStatus DbBuildNumber(DbHandle db, uint16_t* build) override;
  NotesStatus ProgramDirectory(char* out, size_t size) override;
  NotesStatus LibraryLoad(const char* path, LibraryHandle* out) override;
  void LibraryUnload(LibraryHandle library) override;
  NotesStatus TransactionBegin(DbHandle db) override;
  NotesStatus TransactionCommit(DbHandle db) override;
  NotesStatus TransactionRollback(DbHandle db) override;
  NotesStatus AclCreate(MemHandle* acl) override;
  NotesStatus AclAddEntry(MemHandle acl, const char* name, uint16_t level, const uint8_t privileges[10],
                          uint16_t flags) override;
  NotesStatus AclUpdateEntry(MemHandle acl, const char* name, uint16_t updateFlags, const char* newName, uint16_t level,
                             const uint8_t privileges[10], uint16_t flags) override;
  NotesStatus AclStore(DbHandle db, MemHandle acl, uint32_t a, uint32_t b) override;
  NotesStatus NoteCreate(DbHandle db, NoteHandle* out) override;
  NotesStatus NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) override;
  void NoteGetInfo(NoteHandle note, NoteField field, void* out) override;
  void NoteSetInfo(NoteHandle note, NoteField field, const void* value) override;
  NotesStatus NoteUpdate(NoteHandle note, uint16_t flags) override;
  NotesStatus NoteClose(NoteHandle note) override;
  NotesStatus NoteDelete(DbHandle db, NoteId id, uint16_t flags) override;
  NotesStatus NoteSign(NoteHandle note) override;
  NotesStatus ItemSetText(NoteHandle note, const char* name, const char* text, uint16_t length) override;
  NotesStatus ItemAppend(NoteHandle note, uint16_t itemFlags, const char* name, uint16_t type, const void* value,
                         uint32_t length) override;
  NotesStatus ItemDelete(NoteHandle note, const char* name) override;
  NotesStatus ItemInfo(NoteHandle note, const char* name, BlockId* item, uint16_t* type, BlockId* value,
                       uint32_t* valueLength) override;
  void* BlockLock(BlockId value) override;
  void BlockUnlock(BlockId value) override;
  NotesStatus ItemCopy(NoteHandle dest, BlockId item) override;
  uint16_t ItemTextListEntry(NoteHandle note, const char* name, uint16_t entry, char* out, size_t size) override;
  NotesStatus DbSpecialNoteId(DbHandle db, uint16_t noteClass, NoteId* out) override;
  NotesStatus DesignFindNote(DbHandle db, const char* name, uint16_t noteClass, NoteId* out) override;
  NotesStatus IdTableOfClass(DbHandle db, const TimeDate* since, uint16_t noteClass, MemHandle* table) override;
  bool IdTableScan(MemHandle table, bool first, NoteId* out) override;
  NotesStatus CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags,
                             CollectionHandle* out) override;
  NotesStatus CollectionUpdate(CollectionHandle collection) override;
  NotesStatus CollectionClose(CollectionHandle collection) override;
  NotesStatus CollectionStatistics(CollectionHandle collection, MemHandle* out) override;
  NotesStatus CollectionFindByName(CollectionHandle collection, const char* name, uint16_t flags,
                                   CollectionPosition* position, uint32_t* matches) override;
  NotesStatus CollectionFindByKey(CollectionHandle collection, const char* key, uint16_t flags,
                                  CollectionPosition* position, uint32_t* matches) override;
  NotesStatus CollectionRead(CollectionHandle collection, CollectionPosition* position, uint16_t skipNavigator,
                             uint32_t skipCount, uint16_t returnNavigator, uint32_t returnCount, uint32_t returnMask,
                             MemHandle* buffer, uint32_t* bufferLength, uint32_t* entriesReturned) override;
  bool SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value,
                     uint16_t* valueLength) override;
  const void* NlsInfo() override;
  NotesStatus TranslateToLmbcs(const void* nls, uint16_t controlFlags, const char* in, uint16_t inLength, char* out,
                               uint16_t outLength, uint16_t* resultLength) override;
  void InternationalSettings(IntlFormat* out) override;
  NotesStatus TimeToText(const IntlFormat* intl, const TimeTextFormat* format, const TimeDate* time, char* out,
                         uint16_t size, uint16_t* length) override;
  int TimeCompare(const TimeDate* a, const TimeDate* b) override;
  NotesStatus FormulaCompile(const char* name, uint16_t nameLength, const char* text, uint16_t textLength,
                             MemHandle* formula, uint16_t* formulaLength, FormulaError* error) override;
  NotesStatus FormulaAddSummaryItem(MemHandle formula, const char* name, uint16_t nameLength) override;
  NotesStatus FormulaMerge(MemHandle from, MemHandle into) override;
  NotesStatus FormulaSize(MemHandle formula, uint16_t* size) override;
  uint16_t OdsLength(uint16_t odsType) override;
  void OdsWrite(void** dest, uint16_t odsType, const void* structure, uint16_t count) override;
  NotesStatus DXLCreateImporter(ImporterHandle* out) override;
  NotesStatus DXLSetImporterProperty(ImporterHandle importer, uint32_t property, int32_t value) override;
  NotesStatus DXLGetImporterProperty(ImporterHandle importer, uint32_t property, MemHandle* out) override;
  NotesStatus DXLImport(ImporterHandle importer, DxlReadCallback read, DbHandle db, void* context) override;
  bool DXLImporterLoggedError(ImporterHandle importer) override;
  NotesStatus DXLDeleteImporter(ImporterHandle importer) override;

 private:
  class Library;
  NotesApi* Inner_;
  FaultPlan Plan_;
  // The libraries given out, each over the wrapped API's.
  std::vector<std::unique_ptr<Library>> Libraries_;
};
