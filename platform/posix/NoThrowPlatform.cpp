#include "platform/posix/NoThrowPlatform.h"

#include <new>
#include <stdexcept>


namespace {

// Runs an operation of an implementation; on an exception, failed() gives
// the result instead, told whether memory ran out.
template <class Call, class Failed>
auto Guarded(Call call, Failed failed) -> decltype(call()) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return failed(true);
  } catch (const std::length_error&) {
    return failed(true);
  } catch (...) {
    return failed(false);
  }
}

NotesStatus StatusOf(bool outOfMemory) { return outOfMemory ? Err::OutOfMemory : Err::UnexpectedFailure; }

}  // namespace

NotesStatus NoThrowNotesApi::RuntimeStart(int argc, char** argv) {
  return Guarded([&]() -> NotesStatus { return Inner_.RuntimeStart(argc, argv); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

void NoThrowNotesApi::RuntimeTerminate() {
  Guarded([&] { Inner_.RuntimeTerminate(); }, [](bool) {});
}

bool NoThrowNotesApi::ReadSetting(const char* name, char* out, size_t size) {
  return Guarded([&]() -> bool { return Inner_.ReadSetting(name, out, size); }, [](bool) -> bool { return false; });
}

void NoThrowNotesApi::CurrentTime(TimeDate* out) {
  Guarded([&] { Inner_.CurrentTime(out); }, [](bool) {});
}

void NoThrowNotesApi::WildcardTime(TimeDate* out) {
  Guarded([&] { Inner_.WildcardTime(out); }, [](bool) {});
}

NotesStatus NoThrowNotesApi::UserName(char* out, size_t size) {
  return Guarded([&]() -> NotesStatus { return Inner_.UserName(out, size); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::AbbreviateName(const char* name, char* out, size_t size, uint16_t* length) {
  return Guarded([&]() -> NotesStatus { return Inner_.AbbreviateName(name, out, size, length); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::CanonicalizeName(const char* name, char* out, size_t size, uint16_t* length) {
  return Guarded([&]() -> NotesStatus { return Inner_.CanonicalizeName(name, out, size, length); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::ConsoleLine(const char* text, int32_t statusNumber) {
  return Guarded([&]() -> NotesStatus { return Inner_.ConsoleLine(text, statusNumber); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::ConsoleCommand(const char* server, const char* command, MemHandle* reply) {
  return Guarded([&]() -> NotesStatus { return Inner_.ConsoleCommand(server, command, reply); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::ServerLatency(const char* server, uint32_t timeoutMs, ServerLatencyInfo* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.ServerLatency(server, timeoutMs, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::MemAlloc(uint16_t type, uint32_t size, MemHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.MemAlloc(type, size, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::MemRealloc(MemHandle block, uint32_t size) {
  return Guarded([&]() -> NotesStatus { return Inner_.MemRealloc(block, size); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

void* NoThrowNotesApi::MemLock(MemHandle block) {
  return Guarded([&]() -> void* { return Inner_.MemLock(block); }, [](bool) -> void* { return nullptr; });
}

void NoThrowNotesApi::MemUnlock(MemHandle block) {
  Guarded([&] { Inner_.MemUnlock(block); }, [](bool) {});
}

uint32_t NoThrowNotesApi::MemSize(MemHandle block) {
  return Guarded([&]() -> uint32_t { return Inner_.MemSize(block); }, [](bool) -> uint32_t { return 0; });
}

NotesStatus NoThrowNotesApi::MemFree(MemHandle block) {
  return Guarded([&]() -> NotesStatus { return Inner_.MemFree(block); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

uint16_t NoThrowNotesApi::ErrorText(NotesStatus code, char* out, size_t size) {
  return Guarded([&]() -> uint16_t { return Inner_.ErrorText(code, out, size); }, [](bool) -> uint16_t { return 0; });
}

NotesStatus NoThrowNotesApi::DbCreate(const char* path, uint16_t dbClass, bool force, uint16_t options, uint8_t encryption, int64_t maxSize) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbCreate(path, dbClass, force, options, encryption, maxSize); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DbOpen(const char* path, DbHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbOpen(path, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DbClose(DbHandle db) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbClose(db); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::NetPathBuild(const char* port, const char* server, const char* file, char* out, size_t size) {
  return Guarded([&]() -> NotesStatus { return Inner_.NetPathBuild(port, server, file, out, size); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::NetPathSplit(const char* path, char* server, size_t serverSize, char* file, size_t fileSize) {
  return Guarded([&]() -> NotesStatus { return Inner_.NetPathSplit(path, server, serverSize, file, fileSize); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DbPath(DbHandle db, char* out, size_t size) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbPath(db, out, size); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DbInfoGet(DbHandle db, char info[128]) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbInfoGet(db, info); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

void NoThrowNotesApi::DbInfoModify(char info[128], uint16_t part, const char* text) {
  Guarded([&] { Inner_.DbInfoModify(info, part, text); }, [](bool) {});
}

NotesStatus NoThrowNotesApi::DbInfoSet(DbHandle db, const char info[128]) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbInfoSet(db, info); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DbVersionRecord(DbHandle db, VersionRecord* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbVersionRecord(db, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DbBuildNumber(DbHandle db, uint16_t* build) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbBuildNumber(db, build); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::ProgramDirectory(char* out, size_t size) {
  return Guarded([&]() -> NotesStatus { return Inner_.ProgramDirectory(out, size); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::LibraryLoad(const char* path, LibraryHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.LibraryLoad(path, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

void NoThrowNotesApi::LibraryUnload(LibraryHandle library) {
  Guarded([&] { Inner_.LibraryUnload(library); }, [](bool) {});
}

NotesStatus NoThrowNotesApi::TransactionBegin(DbHandle db) {
  return Guarded([&]() -> NotesStatus { return Inner_.TransactionBegin(db); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::TransactionCommit(DbHandle db) {
  return Guarded([&]() -> NotesStatus { return Inner_.TransactionCommit(db); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::TransactionRollback(DbHandle db) {
  return Guarded([&]() -> NotesStatus { return Inner_.TransactionRollback(db); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::AclCreate(MemHandle* acl) {
  return Guarded([&]() -> NotesStatus { return Inner_.AclCreate(acl); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::AclAddEntry(MemHandle acl, const char* name, uint16_t level, const uint8_t privileges[10], uint16_t flags) {
  return Guarded([&]() -> NotesStatus { return Inner_.AclAddEntry(acl, name, level, privileges, flags); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::AclUpdateEntry(MemHandle acl, const char* name, uint16_t updateFlags, const char* newName, uint16_t level, const uint8_t privileges[10], uint16_t flags) {
  return Guarded([&]() -> NotesStatus { return Inner_.AclUpdateEntry(acl, name, updateFlags, newName, level, privileges, flags); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::AclStore(DbHandle db, MemHandle acl, uint32_t a, uint32_t b) {
  return Guarded([&]() -> NotesStatus { return Inner_.AclStore(db, acl, a, b); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::NoteCreate(DbHandle db, NoteHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.NoteCreate(db, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.NoteOpen(db, id, flags, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

void NoThrowNotesApi::NoteGetInfo(NoteHandle note, NoteField field, void* out) {
  Guarded([&] { Inner_.NoteGetInfo(note, field, out); }, [](bool) {});
}

void NoThrowNotesApi::NoteSetInfo(NoteHandle note, NoteField field, const void* value) {
  Guarded([&] { Inner_.NoteSetInfo(note, field, value); }, [](bool) {});
}

NotesStatus NoThrowNotesApi::NoteUpdate(NoteHandle note, uint16_t flags) {
  return Guarded([&]() -> NotesStatus { return Inner_.NoteUpdate(note, flags); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::NoteClose(NoteHandle note) {
  return Guarded([&]() -> NotesStatus { return Inner_.NoteClose(note); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::NoteDelete(DbHandle db, NoteId id, uint16_t flags) {
  return Guarded([&]() -> NotesStatus { return Inner_.NoteDelete(db, id, flags); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::NoteSign(NoteHandle note) {
  return Guarded([&]() -> NotesStatus { return Inner_.NoteSign(note); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::ItemSetText(NoteHandle note, const char* name, const char* text, uint16_t length) {
  return Guarded([&]() -> NotesStatus { return Inner_.ItemSetText(note, name, text, length); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::ItemAppend(NoteHandle note, uint16_t itemFlags, const char* name, uint16_t type, const void* value, uint32_t length) {
  return Guarded([&]() -> NotesStatus { return Inner_.ItemAppend(note, itemFlags, name, type, value, length); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::ItemDelete(NoteHandle note, const char* name) {
  return Guarded([&]() -> NotesStatus { return Inner_.ItemDelete(note, name); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::ItemInfo(NoteHandle note, const char* name, BlockId* item, uint16_t* type, BlockId* value, uint32_t* valueLength) {
  return Guarded([&]() -> NotesStatus { return Inner_.ItemInfo(note, name, item, type, value, valueLength); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

void* NoThrowNotesApi::BlockLock(BlockId value) {
  return Guarded([&]() -> void* { return Inner_.BlockLock(value); }, [](bool) -> void* { return nullptr; });
}

void NoThrowNotesApi::BlockUnlock(BlockId value) {
  Guarded([&] { Inner_.BlockUnlock(value); }, [](bool) {});
}

NotesStatus NoThrowNotesApi::ItemCopy(NoteHandle dest, BlockId item) {
  return Guarded([&]() -> NotesStatus { return Inner_.ItemCopy(dest, item); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

uint16_t NoThrowNotesApi::ItemTextListEntry(NoteHandle note, const char* name, uint16_t entry, char* out, size_t size) {
  return Guarded([&]() -> uint16_t { return Inner_.ItemTextListEntry(note, name, entry, out, size); }, [](bool) -> uint16_t { return 0; });
}

NotesStatus NoThrowNotesApi::DbSpecialNoteId(DbHandle db, uint16_t noteClass, NoteId* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.DbSpecialNoteId(db, noteClass, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DesignFindNote(DbHandle db, const char* name, uint16_t noteClass, NoteId* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.DesignFindNote(db, name, noteClass, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::IdTableOfClass(DbHandle db, const TimeDate* since, uint16_t noteClass, MemHandle* table) {
  return Guarded([&]() -> NotesStatus { return Inner_.IdTableOfClass(db, since, noteClass, table); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

bool NoThrowNotesApi::IdTableScan(MemHandle table, bool first, NoteId* out) {
  return Guarded([&]() -> bool { return Inner_.IdTableScan(table, first, out); }, [](bool) -> bool { return false; });
}

NotesStatus NoThrowNotesApi::CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags, CollectionHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.CollectionOpen(viewDb, dataDb, view, flags, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::CollectionUpdate(CollectionHandle collection) {
  return Guarded([&]() -> NotesStatus { return Inner_.CollectionUpdate(collection); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::CollectionClose(CollectionHandle collection) {
  return Guarded([&]() -> NotesStatus { return Inner_.CollectionClose(collection); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::CollectionStatistics(CollectionHandle collection, MemHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.CollectionStatistics(collection, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::CollectionFindByName(CollectionHandle collection, const char* name, uint16_t flags, CollectionPosition* position, uint32_t* matches) {
  return Guarded([&]() -> NotesStatus { return Inner_.CollectionFindByName(collection, name, flags, position, matches); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::CollectionFindByKey(CollectionHandle collection, const char* key, uint16_t flags, CollectionPosition* position, uint32_t* matches) {
  return Guarded([&]() -> NotesStatus { return Inner_.CollectionFindByKey(collection, key, flags, position, matches); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::CollectionRead(CollectionHandle collection, CollectionPosition* position, uint16_t skipNavigator, uint32_t skipCount, uint16_t returnNavigator, uint32_t returnCount, uint32_t returnMask, MemHandle* buffer, uint32_t* bufferLength, uint32_t* entriesReturned) {
  return Guarded([&]() -> NotesStatus { return Inner_.CollectionRead(collection, position, skipNavigator, skipCount, returnNavigator, returnCount, returnMask, buffer, bufferLength, entriesReturned); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

bool NoThrowNotesApi::SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value, uint16_t* valueLength) {
  return Guarded([&]() -> bool { return Inner_.SummaryLocate(summary, name, type, value, valueLength); }, [](bool) -> bool { return false; });
}

const void* NoThrowNotesApi::NlsInfo() {
  return Guarded([&]() -> const void* { return Inner_.NlsInfo(); }, [](bool) -> const void* { return nullptr; });
}

NotesStatus NoThrowNotesApi::TranslateToLmbcs(const void* nls, uint16_t controlFlags, const char* in, uint16_t inLength, char* out, uint16_t outLength, uint16_t* resultLength) {
  return Guarded([&]() -> NotesStatus { return Inner_.TranslateToLmbcs(nls, controlFlags, in, inLength, out, outLength, resultLength); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

void NoThrowNotesApi::InternationalSettings(IntlFormat* out) {
  Guarded([&] { Inner_.InternationalSettings(out); }, [](bool) {});
}

NotesStatus NoThrowNotesApi::TimeToText(const IntlFormat* intl, const TimeTextFormat* format, const TimeDate* time, char* out, uint16_t size, uint16_t* length) {
  return Guarded([&]() -> NotesStatus { return Inner_.TimeToText(intl, format, time, out, size, length); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

int NoThrowNotesApi::TimeCompare(const TimeDate* a, const TimeDate* b) {
  return Guarded([&]() -> int { return Inner_.TimeCompare(a, b); }, [](bool) -> int { return 0; });
}

NotesStatus NoThrowNotesApi::FormulaCompile(const char* name, uint16_t nameLength, const char* text, uint16_t textLength, MemHandle* formula, uint16_t* formulaLength, FormulaError* error) {
  return Guarded([&]() -> NotesStatus { return Inner_.FormulaCompile(name, nameLength, text, textLength, formula, formulaLength, error); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::FormulaAddSummaryItem(MemHandle formula, const char* name, uint16_t nameLength) {
  return Guarded([&]() -> NotesStatus { return Inner_.FormulaAddSummaryItem(formula, name, nameLength); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::FormulaMerge(MemHandle from, MemHandle into) {
  return Guarded([&]() -> NotesStatus { return Inner_.FormulaMerge(from, into); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::FormulaSize(MemHandle formula, uint16_t* size) {
  return Guarded([&]() -> NotesStatus { return Inner_.FormulaSize(formula, size); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

uint16_t NoThrowNotesApi::OdsLength(uint16_t odsType) {
  return Guarded([&]() -> uint16_t { return Inner_.OdsLength(odsType); }, [](bool) -> uint16_t { return 0; });
}

void NoThrowNotesApi::OdsWrite(void** dest, uint16_t odsType, const void* structure, uint16_t count) {
  Guarded([&] { Inner_.OdsWrite(dest, odsType, structure, count); }, [](bool) {});
}

NotesStatus NoThrowNotesApi::DXLCreateImporter(ImporterHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.DXLCreateImporter(out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DXLSetImporterProperty(ImporterHandle importer, uint32_t property, int32_t value) {
  return Guarded([&]() -> NotesStatus { return Inner_.DXLSetImporterProperty(importer, property, value); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DXLGetImporterProperty(ImporterHandle importer, uint32_t property, MemHandle* out) {
  return Guarded([&]() -> NotesStatus { return Inner_.DXLGetImporterProperty(importer, property, out); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

NotesStatus NoThrowNotesApi::DXLImport(ImporterHandle importer, DxlReadCallback read, DbHandle db, void* context) {
  return Guarded([&]() -> NotesStatus { return Inner_.DXLImport(importer, read, db, context); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

bool NoThrowNotesApi::DXLImporterLoggedError(ImporterHandle importer) {
  return Guarded([&]() -> bool { return Inner_.DXLImporterLoggedError(importer); }, [](bool) -> bool { return false; });
}

NotesStatus NoThrowNotesApi::DXLDeleteImporter(ImporterHandle importer) {
  return Guarded([&]() -> NotesStatus { return Inner_.DXLDeleteImporter(importer); }, [](bool memory) -> NotesStatus { return StatusOf(memory); });
}

void NoThrowHttpApi::Fail(bool outOfMemory) {
  System_.SetLastError(outOfMemory ? HttpError::OutOfMemory : HttpError::InvalidParameter);
}

HttpHandle NoThrowHttpApi::Open(const char* userAgent, uint32_t accessType) {
  return Guarded([&]() -> HttpHandle { return Inner_.Open(userAgent, accessType); }, [this](bool memory) -> HttpHandle {
    Fail(memory);
    return 0;
  });
}

bool NoThrowHttpApi::CrackUrl(const char* url, UrlPart part, char* out, size_t size) {
  return Guarded([&]() -> bool { return Inner_.CrackUrl(url, part, out, size); }, [this](bool memory) -> bool {
    Fail(memory);
    return false;
  });
}

HttpHandle NoThrowHttpApi::Connect(HttpHandle client, const char* host, uint16_t port) {
  return Guarded([&]() -> HttpHandle { return Inner_.Connect(client, host, port); }, [this](bool memory) -> HttpHandle {
    Fail(memory);
    return 0;
  });
}

HttpHandle NoThrowHttpApi::OpenRequest(HttpHandle connection, const char* verb, const char* path, uint32_t flags) {
  return Guarded([&]() -> HttpHandle { return Inner_.OpenRequest(connection, verb, path, flags); }, [this](bool memory) -> HttpHandle {
    Fail(memory);
    return 0;
  });
}

bool NoThrowHttpApi::AddRequestHeaders(HttpHandle request, const char* headers, uint32_t flags) {
  return Guarded([&]() -> bool { return Inner_.AddRequestHeaders(request, headers, flags); }, [this](bool memory) -> bool {
    Fail(memory);
    return false;
  });
}

bool NoThrowHttpApi::SendRequest(HttpHandle request) {
  return Guarded([&]() -> bool { return Inner_.SendRequest(request); }, [this](bool memory) -> bool {
    Fail(memory);
    return false;
  });
}

bool NoThrowHttpApi::ReceiveResponse(HttpHandle request) {
  return Guarded([&]() -> bool { return Inner_.ReceiveResponse(request); }, [this](bool memory) -> bool {
    Fail(memory);
    return false;
  });
}

bool NoThrowHttpApi::QueryStatusCode(HttpHandle request, uint32_t* code) {
  return Guarded([&]() -> bool { return Inner_.QueryStatusCode(request, code); }, [this](bool memory) -> bool {
    Fail(memory);
    return false;
  });
}

bool NoThrowHttpApi::QueryDataAvailable(HttpHandle request, uint32_t* available) {
  return Guarded([&]() -> bool { return Inner_.QueryDataAvailable(request, available); }, [this](bool memory) -> bool {
    Fail(memory);
    return false;
  });
}

bool NoThrowHttpApi::ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t* read) {
  return Guarded([&]() -> bool { return Inner_.ReadData(request, buffer, toRead, read); }, [this](bool memory) -> bool {
    Fail(memory);
    return false;
  });
}

void NoThrowHttpApi::CloseHandle(HttpHandle handle) {
  Guarded([&] { Inner_.CloseHandle(handle); }, [this](bool memory) { Fail(memory); });
}

bool NoThrowHttpApi::ExpectRequests(const char* const* urls, size_t count, const FetchAheadLimits& limits) {
  // A list that could not be taken leaves the client without one, which
  // costs only the downloads ahead.
  return Guarded([&]() -> bool { return Inner_.ExpectRequests(urls, count, limits); }, [](bool) -> bool { return false; });
}

int64_t NoThrowSystemApi::MonotonicMilliseconds() {
  return Guarded([&]() -> int64_t { return Inner_.MonotonicMilliseconds(); }, [](bool) -> int64_t { return 0; });
}

void NoThrowSystemApi::Sleep(uint32_t milliseconds) {
  Guarded([&] { Inner_.Sleep(milliseconds); }, [](bool) {});
}

uint32_t NoThrowSystemApi::LastError() {
  return Guarded([&]() -> uint32_t { return Inner_.LastError(); }, [](bool) -> uint32_t { return 0; });
}

void NoThrowSystemApi::SetLastError(uint32_t code) {
  Guarded([&] { Inner_.SetLastError(code); }, [](bool) {});
}

size_t NoThrowSystemApi::MessageText(uint32_t code, char* out, size_t size) {
  return Guarded([&]() -> size_t { return Inner_.MessageText(code, out, size); }, [](bool) -> size_t { return 0; });
}

ResourceHandle NoThrowSystemApi::FindResource(const char* name, const char* type) {
  return Guarded([&]() -> ResourceHandle { return Inner_.FindResource(name, type); }, [](bool) -> ResourceHandle { return 0; });
}

ResourceHandle NoThrowSystemApi::LoadResource(ResourceHandle found) {
  return Guarded([&]() -> ResourceHandle { return Inner_.LoadResource(found); }, [](bool) -> ResourceHandle { return 0; });
}

uint32_t NoThrowSystemApi::ResourceSize(ResourceHandle found) {
  return Guarded([&]() -> uint32_t { return Inner_.ResourceSize(found); }, [](bool) -> uint32_t { return 0; });
}

const void* NoThrowSystemApi::LockResource(ResourceHandle loaded) {
  return Guarded([&]() -> const void* { return Inner_.LockResource(loaded); }, [](bool) -> const void* { return nullptr; });
}

void NoThrowSystemApi::FreeResource(ResourceHandle loaded) {
  Guarded([&] { Inner_.FreeResource(loaded); }, [](bool) {});
}

void* NoThrowSystemApi::FindFunction(LibraryHandle library, const char* name) {
  return Guarded([&]() -> void* { return Inner_.FindFunction(library, name); }, [](bool) -> void* { return nullptr; });
}
