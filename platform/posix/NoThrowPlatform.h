// The platform as the program sees it: each interface wrapped so that no
// exception of its implementation crosses it. An operation that runs out of
// memory (std::bad_alloc, std::length_error) fails as the interface reports
// failures: a NotesApi call with Err::OutOfMemory, an HttpApi call with
// false and HttpError::OutOfMemory as the last error; any other exception
// fails it with Err::UnexpectedFailure (HttpError::InvalidParameter). What
// returns no status returns nothing, 0, false or nullptr.
#pragma once

#include "platform/HttpApi.h"
#include "platform/NotesApi.h"
#include "platform/Platform.h"
#include "platform/SystemApi.h"

class NoThrowNotesApi final : public NotesApi {
 public:
  explicit NoThrowNotesApi(NotesApi& inner) : Inner_(inner) {}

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
  NotesStatus DbCreate(const char* path, uint16_t dbClass, bool force, uint16_t options, uint8_t encryption, int64_t maxSize) override;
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
  NotesStatus AclAddEntry(MemHandle acl, const char* name, uint16_t level, const uint8_t privileges[10], uint16_t flags) override;
  NotesStatus AclUpdateEntry(MemHandle acl, const char* name, uint16_t updateFlags, const char* newName, uint16_t level, const uint8_t privileges[10], uint16_t flags) override;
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
  NotesStatus ItemAppend(NoteHandle note, uint16_t itemFlags, const char* name, uint16_t type, const void* value, uint32_t length) override;
  NotesStatus ItemDelete(NoteHandle note, const char* name) override;
  NotesStatus ItemInfo(NoteHandle note, const char* name, BlockId* item, uint16_t* type, BlockId* value, uint32_t* valueLength) override;
  void* BlockLock(BlockId value) override;
  void BlockUnlock(BlockId value) override;
  NotesStatus ItemCopy(NoteHandle dest, BlockId item) override;
  uint16_t ItemTextListEntry(NoteHandle note, const char* name, uint16_t entry, char* out, size_t size) override;
  NotesStatus DbSpecialNoteId(DbHandle db, uint16_t noteClass, NoteId* out) override;
  NotesStatus DesignFindNote(DbHandle db, const char* name, uint16_t noteClass, NoteId* out) override;
  NotesStatus IdTableOfClass(DbHandle db, const TimeDate* since, uint16_t noteClass, MemHandle* table) override;
  bool IdTableScan(MemHandle table, bool first, NoteId* out) override;
  NotesStatus CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags, CollectionHandle* out) override;
  NotesStatus CollectionUpdate(CollectionHandle collection) override;
  NotesStatus CollectionClose(CollectionHandle collection) override;
  NotesStatus CollectionStatistics(CollectionHandle collection, MemHandle* out) override;
  NotesStatus CollectionFindByName(CollectionHandle collection, const char* name, uint16_t flags, CollectionPosition* position, uint32_t* matches) override;
  NotesStatus CollectionFindByKey(CollectionHandle collection, const char* key, uint16_t flags, CollectionPosition* position, uint32_t* matches) override;
  NotesStatus CollectionRead(CollectionHandle collection, CollectionPosition* position, uint16_t skipNavigator, uint32_t skipCount, uint16_t returnNavigator, uint32_t returnCount, uint32_t returnMask, MemHandle* buffer, uint32_t* bufferLength, uint32_t* entriesReturned) override;
  bool SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value, uint16_t* valueLength) override;
  const void* NlsInfo() override;
  NotesStatus TranslateToLmbcs(const void* nls, uint16_t controlFlags, const char* in, uint16_t inLength, char* out, uint16_t outLength, uint16_t* resultLength) override;
  void InternationalSettings(IntlFormat* out) override;
  NotesStatus TimeToText(const IntlFormat* intl, const TimeTextFormat* format, const TimeDate* time, char* out, uint16_t size, uint16_t* length) override;
  int TimeCompare(const TimeDate* a, const TimeDate* b) override;
  NotesStatus FormulaCompile(const char* name, uint16_t nameLength, const char* text, uint16_t textLength, MemHandle* formula, uint16_t* formulaLength, FormulaError* error) override;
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
  NotesApi& Inner_;
};

class NoThrowHttpApi final : public HttpApi {
 public:
  // Failures are reported as the last error of system.
  NoThrowHttpApi(HttpApi& inner, SystemApi& system) : Inner_(inner), System_(system) {}

  HttpHandle Open(const char* userAgent, uint32_t accessType) override;
  bool CrackUrl(const char* url, UrlPart part, char* out, size_t size) override;
  HttpHandle Connect(HttpHandle client, const char* host, uint16_t port) override;
  HttpHandle OpenRequest(HttpHandle connection, const char* verb, const char* path, uint32_t flags) override;
  bool AddRequestHeaders(HttpHandle request, const char* headers, uint32_t flags) override;
  bool SendRequest(HttpHandle request) override;
  bool ReceiveResponse(HttpHandle request) override;
  bool QueryStatusCode(HttpHandle request, uint32_t* code) override;
  bool QueryDataAvailable(HttpHandle request, uint32_t* available) override;
  bool ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t* read) override;
  void CloseHandle(HttpHandle handle) override;
  bool ExpectRequests(const char* const* urls, size_t count, const FetchAheadLimits& limits) override;

 private:
  void Fail(bool outOfMemory);
  HttpApi& Inner_;
  SystemApi& System_;
};

class NoThrowSystemApi final : public SystemApi {
 public:
  explicit NoThrowSystemApi(SystemApi& inner) : Inner_(inner) {}

  int64_t MonotonicMilliseconds() override;
  void Sleep(uint32_t milliseconds) override;
  uint32_t LastError() override;
  void SetLastError(uint32_t code) override;
  size_t MessageText(uint32_t code, char* out, size_t size) override;
  ResourceHandle FindResource(const char* name, const char* type) override;
  ResourceHandle LoadResource(ResourceHandle found) override;
  uint32_t ResourceSize(ResourceHandle found) override;
  const void* LockResource(ResourceHandle loaded) override;
  void FreeResource(ResourceHandle loaded) override;
  void* FindFunction(LibraryHandle library, const char* name) override;

 private:
  SystemApi& Inner_;
};

// The three wrapped, for a program that runs on platform.
struct NoThrowPlatform {
  explicit NoThrowPlatform(const Platform& platform)
      : Notes(*platform.Notes), Http(*platform.Http, *platform.System), System(*platform.System) {}
  Platform Interfaces() { return Platform{&Notes, &Http, &System}; }

  NoThrowNotesApi Notes;
  NoThrowHttpApi Http;
  NoThrowSystemApi System;
};
