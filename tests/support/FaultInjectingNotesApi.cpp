#include "tests/support/FaultInjectingNotesApi.h"

#include <cstring>

namespace {

const char* const OpNames[] = {
    "RuntimeStart",
    "RuntimeTerminate",
    "ReadSetting",
    "CurrentTime",
    "WildcardTime",
    "UserName",
    "AbbreviateName",
    "CanonicalizeName",
    "ConsoleLine",
    "ConsoleCommand",
    "ServerLatency",
    "MemAlloc",
    "MemRealloc",
    "MemLock",
    "MemUnlock",
    "MemSize",
    "MemFree",
    "ErrorText",
    "DbCreate",
    "DbOpen",
    "DbClose",
    "NetPathBuild",
    "NetPathSplit",
    "DbPath",
    "DbInfoGet",
    "DbInfoModify",
    "DbInfoSet",
    "DbVersionRecord",
    "DbBuildNumber",
    "ProgramDirectory",
    "LibraryLoad",
    "LibraryUnload",
    "TransactionBegin",
    "TransactionCommit",
    "TransactionRollback",
    "AclCreate",
    "AclAddEntry",
    "AclUpdateEntry",
    "AclStore",
    "NoteCreate",
    "NoteOpen",
    "NoteGetInfo",
    "NoteSetInfo",
    "NoteUpdate",
    "NoteClose",
    "NoteDelete",
    "NoteSign",
    "ItemSetText",
    "ItemAppend",
    "ItemDelete",
    "ItemInfo",
    "BlockLock",
    "BlockUnlock",
    "ItemCopy",
    "ItemTextListEntry",
    "DbSpecialNoteId",
    "DesignFindNote",
    "IdTableOfClass",
    "IdTableScan",
    "CollectionOpen",
    "CollectionUpdate",
    "CollectionClose",
    "CollectionStatistics",
    "CollectionFindByName",
    "CollectionFindByKey",
    "CollectionRead",
    "SummaryLocate",
    "NlsInfo",
    "TranslateToLmbcs",
    "InternationalSettings",
    "TimeToText",
    "TimeCompare",
    "FormulaCompile",
    "FormulaAddSummaryItem",
    "FormulaMerge",
    "FormulaSize",
    "OdsLength",
    "OdsWrite",
    "DXLCreateImporter",
    "DXLSetImporterProperty",
    "DXLGetImporterProperty",
    "DXLImport",
    "DXLImporterLoggedError",
    "DXLDeleteImporter",
    "NSFDbSetSpecialNoteID",
    "NSFDbFileSummary",
};

static_assert(sizeof OpNames / sizeof OpNames[0] == static_cast<size_t>(NotesOp::Count));

}  // namespace

class FaultInjectingNotesApi::Library final : public NotesLibrary {
 public:
  Library(FaultPlan& plan, LibraryHandle inner) : Plan_(plan), Inner_(inner) {}
  LibraryHandle Inner() const { return Inner_; }

#define FAULTING_FUNCTION(name, params, args)                                   \
  NotesStatus name params override {                                            \
    uint32_t fault = 0;                                                         \
    if (Plan_.Next(static_cast<size_t>(NotesOp::name), &fault)) return static_cast<NotesStatus>(fault); \
    return static_cast<NotesLibrary*>(Inner_)->name args;                       \
  }
  NOTES_LIBRARY_FUNCTIONS(FAULTING_FUNCTION)
#undef FAULTING_FUNCTION

 private:
  FaultPlan& Plan_;
  LibraryHandle Inner_;
};

const char* NotesOpName(NotesOp op) { return OpNames[static_cast<size_t>(op)]; }

bool ParseNotesOp(const char* name, NotesOp* op) {
  for (size_t i = 0; i < static_cast<size_t>(NotesOp::Count); ++i) {
    if (std::strcmp(OpNames[i], name) == 0) {
      *op = static_cast<NotesOp>(i);
      return true;
    }
  }
  return false;
}

FaultInjectingNotesApi::FaultInjectingNotesApi(NotesApi* inner)
    : Inner_(inner), Plan_(static_cast<size_t>(NotesOp::Count)) {}

FaultInjectingNotesApi::~FaultInjectingNotesApi() = default;

bool FaultInjectingNotesApi::FailCall(const char* op, uint32_t first, uint32_t code, uint32_t times) {
  NotesOp parsed;
  if (!ParseNotesOp(op, &parsed)) return false;
  FailCall(parsed, first, code, times);
  return true;
}

std::map<std::string, uint32_t> FaultInjectingNotesApi::CallCounts() const {
  std::map<std::string, uint32_t> counts;
  for (size_t i = 0; i < static_cast<size_t>(NotesOp::Count); ++i) {
    if (Plan_.Calls(i) != 0) counts[OpNames[i]] = Plan_.Calls(i);
  }
  return counts;
}

NotesStatus FaultInjectingNotesApi::RuntimeStart(int argc, char** argv) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::RuntimeStart), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->RuntimeStart(argc, argv);
}

void FaultInjectingNotesApi::RuntimeTerminate() {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::RuntimeTerminate), &fault)) {
    return;
  }
  Inner_->RuntimeTerminate();
}

bool FaultInjectingNotesApi::ReadSetting(const char* name, char* out, size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ReadSetting), &fault)) {
    (void)fault;
    return false;
  }
  return Inner_->ReadSetting(name, out, size);
}

void FaultInjectingNotesApi::CurrentTime(TimeDate* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CurrentTime), &fault)) {
    return;
  }
  Inner_->CurrentTime(out);
}

void FaultInjectingNotesApi::WildcardTime(TimeDate* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::WildcardTime), &fault)) {
    return;
  }
  Inner_->WildcardTime(out);
}

NotesStatus FaultInjectingNotesApi::UserName(char* out, size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::UserName), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->UserName(out, size);
}

NotesStatus FaultInjectingNotesApi::AbbreviateName(const char* name, char* out, size_t size, uint16_t* length) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::AbbreviateName), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->AbbreviateName(name, out, size, length);
}

NotesStatus FaultInjectingNotesApi::CanonicalizeName(const char* name, char* out, size_t size, uint16_t* length) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CanonicalizeName), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->CanonicalizeName(name, out, size, length);
}

NotesStatus FaultInjectingNotesApi::ConsoleLine(const char* text, int32_t statusNumber) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ConsoleLine), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ConsoleLine(text, statusNumber);
}

NotesStatus FaultInjectingNotesApi::ConsoleCommand(const char* server, const char* command, MemHandle* reply) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ConsoleCommand), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ConsoleCommand(server, command, reply);
}

NotesStatus FaultInjectingNotesApi::ServerLatency(const char* server, uint32_t timeoutMs, ServerLatencyInfo* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ServerLatency), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ServerLatency(server, timeoutMs, out);
}

NotesStatus FaultInjectingNotesApi::MemAlloc(uint16_t type, uint32_t size, MemHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::MemAlloc), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->MemAlloc(type, size, out);
}

NotesStatus FaultInjectingNotesApi::MemRealloc(MemHandle block, uint32_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::MemRealloc), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->MemRealloc(block, size);
}

void* FaultInjectingNotesApi::MemLock(MemHandle block) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::MemLock), &fault)) {
    (void)fault;
    return nullptr;
  }
  return Inner_->MemLock(block);
}

void FaultInjectingNotesApi::MemUnlock(MemHandle block) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::MemUnlock), &fault)) {
    return;
  }
  Inner_->MemUnlock(block);
}

uint32_t FaultInjectingNotesApi::MemSize(MemHandle block) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::MemSize), &fault)) {
    (void)fault;
    return 0;
  }
  return Inner_->MemSize(block);
}

NotesStatus FaultInjectingNotesApi::MemFree(MemHandle block) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::MemFree), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->MemFree(block);
}

uint16_t FaultInjectingNotesApi::ErrorText(NotesStatus code, char* out, size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ErrorText), &fault)) {
    (void)fault;
    return 0;
  }
  return Inner_->ErrorText(code, out, size);
}

NotesStatus FaultInjectingNotesApi::DbCreate(const char* path, uint16_t dbClass, bool force, uint16_t options,
                                             uint8_t encryption, int64_t maxSize) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbCreate), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbCreate(path, dbClass, force, options, encryption, maxSize);
}

NotesStatus FaultInjectingNotesApi::DbOpen(const char* path, DbHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbOpen), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbOpen(path, out);
}

NotesStatus FaultInjectingNotesApi::DbClose(DbHandle db) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbClose), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbClose(db);
}

NotesStatus FaultInjectingNotesApi::NetPathBuild(const char* port, const char* server, const char* file, char* out,
                                                 size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NetPathBuild), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->NetPathBuild(port, server, file, out, size);
}

NotesStatus FaultInjectingNotesApi::NetPathSplit(const char* path, char* server, size_t serverSize, char* file,
                                                 size_t fileSize) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NetPathSplit), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->NetPathSplit(path, server, serverSize, file, fileSize);
}

NotesStatus FaultInjectingNotesApi::DbPath(DbHandle db, char* out, size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbPath), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbPath(db, out, size);
}

NotesStatus FaultInjectingNotesApi::DbInfoGet(DbHandle db, char info[128]) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbInfoGet), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbInfoGet(db, info);
}

void FaultInjectingNotesApi::DbInfoModify(char info[128], uint16_t part, const char* text) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbInfoModify), &fault)) {
    return;
  }
  Inner_->DbInfoModify(info, part, text);
}

NotesStatus FaultInjectingNotesApi::DbInfoSet(DbHandle db, const char info[128]) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbInfoSet), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbInfoSet(db, info);
}

NotesStatus FaultInjectingNotesApi::DbVersionRecord(DbHandle db, VersionRecord* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbVersionRecord), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbVersionRecord(db, out);
}

NotesStatus FaultInjectingNotesApi::DbBuildNumber(DbHandle db, uint16_t* build) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbBuildNumber), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbBuildNumber(db, build);
}

NotesStatus FaultInjectingNotesApi::ProgramDirectory(char* out, size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ProgramDirectory), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ProgramDirectory(out, size);
}

NotesStatus FaultInjectingNotesApi::LibraryLoad(const char* path, LibraryHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::LibraryLoad), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  LibraryHandle inner = nullptr;
  NotesStatus status = Inner_->LibraryLoad(path, &inner);
  if (status != 0) return status;
  Libraries_.push_back(std::make_unique<Library>(Plan_, inner));
  *out = Libraries_.back().get();
  return 0;
}

void FaultInjectingNotesApi::LibraryUnload(LibraryHandle library) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::LibraryUnload), &fault)) {
    return;
  }
  for (auto it = Libraries_.begin(); it != Libraries_.end(); ++it) {
    if (it->get() == library) {
      Inner_->LibraryUnload((*it)->Inner());
      Libraries_.erase(it);
      return;
    }
  }
  Inner_->LibraryUnload(library);
}

NotesStatus FaultInjectingNotesApi::TransactionBegin(DbHandle db) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::TransactionBegin), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->TransactionBegin(db);
}

NotesStatus FaultInjectingNotesApi::TransactionCommit(DbHandle db) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::TransactionCommit), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->TransactionCommit(db);
}

NotesStatus FaultInjectingNotesApi::TransactionRollback(DbHandle db) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::TransactionRollback), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->TransactionRollback(db);
}

NotesStatus FaultInjectingNotesApi::AclCreate(MemHandle* acl) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::AclCreate), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->AclCreate(acl);
}

NotesStatus FaultInjectingNotesApi::AclAddEntry(MemHandle acl, const char* name, uint16_t level,
                                                const uint8_t privileges[10], uint16_t flags) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::AclAddEntry), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->AclAddEntry(acl, name, level, privileges, flags);
}

NotesStatus FaultInjectingNotesApi::AclUpdateEntry(MemHandle acl, const char* name, uint16_t updateFlags,
                                                   const char* newName, uint16_t level, const uint8_t privileges[10],
                                                   uint16_t flags) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::AclUpdateEntry), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->AclUpdateEntry(acl, name, updateFlags, newName, level, privileges, flags);
}

NotesStatus FaultInjectingNotesApi::AclStore(DbHandle db, MemHandle acl, uint32_t a, uint32_t b) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::AclStore), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->AclStore(db, acl, a, b);
}

NotesStatus FaultInjectingNotesApi::NoteCreate(DbHandle db, NoteHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NoteCreate), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->NoteCreate(db, out);
}

NotesStatus FaultInjectingNotesApi::NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NoteOpen), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->NoteOpen(db, id, flags, out);
}

void FaultInjectingNotesApi::NoteGetInfo(NoteHandle note, NoteField field, void* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NoteGetInfo), &fault)) {
    return;
  }
  Inner_->NoteGetInfo(note, field, out);
}

void FaultInjectingNotesApi::NoteSetInfo(NoteHandle note, NoteField field, const void* value) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NoteSetInfo), &fault)) {
    return;
  }
  Inner_->NoteSetInfo(note, field, value);
}

NotesStatus FaultInjectingNotesApi::NoteUpdate(NoteHandle note, uint16_t flags) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NoteUpdate), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->NoteUpdate(note, flags);
}

NotesStatus FaultInjectingNotesApi::NoteClose(NoteHandle note) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NoteClose), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->NoteClose(note);
}

NotesStatus FaultInjectingNotesApi::NoteDelete(DbHandle db, NoteId id, uint16_t flags) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NoteDelete), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->NoteDelete(db, id, flags);
}

NotesStatus FaultInjectingNotesApi::NoteSign(NoteHandle note) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NoteSign), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->NoteSign(note);
}

NotesStatus FaultInjectingNotesApi::ItemSetText(NoteHandle note, const char* name, const char* text, uint16_t length) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ItemSetText), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ItemSetText(note, name, text, length);
}

NotesStatus FaultInjectingNotesApi::ItemAppend(NoteHandle note, uint16_t itemFlags, const char* name, uint16_t type,
                                               const void* value, uint32_t length) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ItemAppend), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ItemAppend(note, itemFlags, name, type, value, length);
}

NotesStatus FaultInjectingNotesApi::ItemDelete(NoteHandle note, const char* name) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ItemDelete), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ItemDelete(note, name);
}

NotesStatus FaultInjectingNotesApi::ItemInfo(NoteHandle note, const char* name, BlockId* item, uint16_t* type,
                                             BlockId* value, uint32_t* valueLength) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ItemInfo), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ItemInfo(note, name, item, type, value, valueLength);
}

void* FaultInjectingNotesApi::BlockLock(BlockId value) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::BlockLock), &fault)) {
    (void)fault;
    return nullptr;
  }
  return Inner_->BlockLock(value);
}

void FaultInjectingNotesApi::BlockUnlock(BlockId value) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::BlockUnlock), &fault)) {
    return;
  }
  Inner_->BlockUnlock(value);
}

NotesStatus FaultInjectingNotesApi::ItemCopy(NoteHandle dest, BlockId item) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ItemCopy), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->ItemCopy(dest, item);
}

uint16_t FaultInjectingNotesApi::ItemTextListEntry(NoteHandle note, const char* name, uint16_t entry, char* out,
                                                   size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::ItemTextListEntry), &fault)) {
    (void)fault;
    return 0;
  }
  return Inner_->ItemTextListEntry(note, name, entry, out, size);
}

NotesStatus FaultInjectingNotesApi::DbSpecialNoteId(DbHandle db, uint16_t noteClass, NoteId* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DbSpecialNoteId), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DbSpecialNoteId(db, noteClass, out);
}

NotesStatus FaultInjectingNotesApi::DesignFindNote(DbHandle db, const char* name, uint16_t noteClass, NoteId* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DesignFindNote), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DesignFindNote(db, name, noteClass, out);
}

NotesStatus FaultInjectingNotesApi::IdTableOfClass(DbHandle db, const TimeDate* since, uint16_t noteClass,
                                                   MemHandle* table) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::IdTableOfClass), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->IdTableOfClass(db, since, noteClass, table);
}

bool FaultInjectingNotesApi::IdTableScan(MemHandle table, bool first, NoteId* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::IdTableScan), &fault)) {
    (void)fault;
    return false;
  }
  return Inner_->IdTableScan(table, first, out);
}

NotesStatus FaultInjectingNotesApi::CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags,
                                                   CollectionHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CollectionOpen), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->CollectionOpen(viewDb, dataDb, view, flags, out);
}

NotesStatus FaultInjectingNotesApi::CollectionUpdate(CollectionHandle collection) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CollectionUpdate), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->CollectionUpdate(collection);
}

NotesStatus FaultInjectingNotesApi::CollectionClose(CollectionHandle collection) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CollectionClose), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->CollectionClose(collection);
}

NotesStatus FaultInjectingNotesApi::CollectionStatistics(CollectionHandle collection, MemHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CollectionStatistics), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->CollectionStatistics(collection, out);
}

NotesStatus FaultInjectingNotesApi::CollectionFindByName(CollectionHandle collection, const char* name, uint16_t flags,
                                                         CollectionPosition* position, uint32_t* matches) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CollectionFindByName), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->CollectionFindByName(collection, name, flags, position, matches);
}

NotesStatus FaultInjectingNotesApi::CollectionFindByKey(CollectionHandle collection, const char* key, uint16_t flags,
                                                        CollectionPosition* position, uint32_t* matches) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CollectionFindByKey), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->CollectionFindByKey(collection, key, flags, position, matches);
}

NotesStatus FaultInjectingNotesApi::CollectionRead(CollectionHandle collection, CollectionPosition* position,
                                                   uint16_t skipNavigator, uint32_t skipCount, uint16_t returnNavigator,
                                                   uint32_t returnCount, uint32_t returnMask, MemHandle* buffer,
                                                   uint32_t* bufferLength, uint32_t* entriesReturned) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::CollectionRead), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->CollectionRead(collection, position, skipNavigator, skipCount, returnNavigator, returnCount,
                                returnMask, buffer, bufferLength, entriesReturned);
}

bool FaultInjectingNotesApi::SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value,
                                           uint16_t* valueLength) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::SummaryLocate), &fault)) {
    (void)fault;
    return false;
  }
  return Inner_->SummaryLocate(summary, name, type, value, valueLength);
}

const void* FaultInjectingNotesApi::NlsInfo() {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::NlsInfo), &fault)) {
    (void)fault;
    return nullptr;
  }
  return Inner_->NlsInfo();
}

NotesStatus FaultInjectingNotesApi::TranslateToLmbcs(const void* nls, uint16_t controlFlags, const char* in,
                                                     uint16_t inLength, char* out, uint16_t outLength,
                                                     uint16_t* resultLength) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::TranslateToLmbcs), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->TranslateToLmbcs(nls, controlFlags, in, inLength, out, outLength, resultLength);
}

void FaultInjectingNotesApi::InternationalSettings(IntlFormat* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::InternationalSettings), &fault)) {
    return;
  }
  Inner_->InternationalSettings(out);
}

NotesStatus FaultInjectingNotesApi::TimeToText(const IntlFormat* intl, const TimeTextFormat* format,
                                               const TimeDate* time, char* out, uint16_t size, uint16_t* length) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::TimeToText), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->TimeToText(intl, format, time, out, size, length);
}

int FaultInjectingNotesApi::TimeCompare(const TimeDate* a, const TimeDate* b) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::TimeCompare), &fault)) {
    (void)fault;
    return 0;
  }
  return Inner_->TimeCompare(a, b);
}

NotesStatus FaultInjectingNotesApi::FormulaCompile(const char* name, uint16_t nameLength, const char* text,
                                                   uint16_t textLength, MemHandle* formula, uint16_t* formulaLength,
                                                   FormulaError* error) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::FormulaCompile), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->FormulaCompile(name, nameLength, text, textLength, formula, formulaLength, error);
}

NotesStatus FaultInjectingNotesApi::FormulaAddSummaryItem(MemHandle formula, const char* name, uint16_t nameLength) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::FormulaAddSummaryItem), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->FormulaAddSummaryItem(formula, name, nameLength);
}

NotesStatus FaultInjectingNotesApi::FormulaMerge(MemHandle from, MemHandle into) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::FormulaMerge), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->FormulaMerge(from, into);
}

NotesStatus FaultInjectingNotesApi::FormulaSize(MemHandle formula, uint16_t* size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::FormulaSize), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->FormulaSize(formula, size);
}

uint16_t FaultInjectingNotesApi::OdsLength(uint16_t odsType) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::OdsLength), &fault)) {
    (void)fault;
    return 0;
  }
  return Inner_->OdsLength(odsType);
}

void FaultInjectingNotesApi::OdsWrite(void** dest, uint16_t odsType, const void* structure, uint16_t count) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::OdsWrite), &fault)) {
    return;
  }
  Inner_->OdsWrite(dest, odsType, structure, count);
}

NotesStatus FaultInjectingNotesApi::DXLCreateImporter(ImporterHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DXLCreateImporter), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DXLCreateImporter(out);
}

NotesStatus FaultInjectingNotesApi::DXLSetImporterProperty(ImporterHandle importer, uint32_t property, int32_t value) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DXLSetImporterProperty), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DXLSetImporterProperty(importer, property, value);
}

NotesStatus FaultInjectingNotesApi::DXLGetImporterProperty(ImporterHandle importer, uint32_t property, MemHandle* out) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DXLGetImporterProperty), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DXLGetImporterProperty(importer, property, out);
}

NotesStatus FaultInjectingNotesApi::DXLImport(ImporterHandle importer, DxlReadCallback read, DbHandle db,
                                              void* context) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DXLImport), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DXLImport(importer, read, db, context);
}

bool FaultInjectingNotesApi::DXLImporterLoggedError(ImporterHandle importer) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DXLImporterLoggedError), &fault)) {
    (void)fault;
    return false;
  }
  return Inner_->DXLImporterLoggedError(importer);
}

NotesStatus FaultInjectingNotesApi::DXLDeleteImporter(ImporterHandle importer) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(NotesOp::DXLDeleteImporter), &fault)) {
    return static_cast<NotesStatus>(fault);
  }
  return Inner_->DXLDeleteImporter(importer);
}
