/*
 * Runs one import from the read callback to the stored notes: the parser pulls the input and works
 * with a store writer inside a transaction or savepoint opened beforehand. Parse failures, store
 * failures and logged errors are gathered first, so that whether to commit is decided once, at the
 * end. Settings made through SetProperty stay for later imports, while the log and the digest
 * describe the latest one.
 */
#include "engine/store/StoreStatus.h"
#include "engine/dxl/DxlImporter.h"

#include <sqlite3.h>

#include "engine/EngineErrors.h"
#include "engine/dxl/DxlInput.h"
#include "engine/dxl/DxlParser.h"
#include "engine/dxl/DxlStatus.h"
#include "engine/dxl/DxlStoreWriter.h"

namespace {

// The import's own transaction, or a savepoint inside the caller's, so
// that one import is all or nothing either way.
class ImportScope {
 public:
  explicit ImportScope(store::Database& db) : Db_(db), Nested_(db.InTransaction()) {
    Status_ = Nested_ ? Exec("SAVEPOINT dxl_import") : db.Begin();
  }
  // Rolls back when the scope is left early, as by an exception; does nothing when the opening
  // failed or Finish has run.
  ~ImportScope() {
    if (Status_ == 0 && !Done_) Finish(false);
  }
  NotesStatus Status() const { return Status_; }
  NotesStatus Finish(bool commit) {
    Done_ = true;
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow. On
    // commit, RELEASE only hands the changes to the caller's transaction, which can still roll
    // them back.
    if (Nested_) return commit ? Exec("RELEASE dxl_import") : Exec("ROLLBACK TO dxl_import; RELEASE dxl_import");
    return commit ? Db_.Commit() : Db_.Rollback();
  }

 private:
  NotesStatus Exec(const char* sql) {
    return store::StatusOfResult(Db_.Handle(), sqlite3_exec(Db_.Handle(), sql, nullptr, nullptr, nullptr));
  }
  store::Database& Db_;
  bool Nested_;
  bool Done_ = false;
  NotesStatus Status_ = 0;
};

}  // namespace

// Each value is checked before it is stored, so a refused one leaves the earlier setting in force.
NotesStatus DxlImporter::SetProperty(uint32_t property, int32_t value) {
  bool flag = value == 0 || value == 1;
  switch (property) {
    case ImporterProperty::DesignElements:
      if (value != DesignImport::None && value != DesignImport::AsNew && value != DesignImport::ReplaceByUnid)
        return DxlErr::Property;
      DesignOption_ = value;
      return 0;
    case ImporterProperty::StopAtFirstError:
      if (!flag) return DxlErr::Property;
      StopAtFirstError_ = value == 1;
      return 0;
    case ImporterProperty::Documents:
      if (!flag) return DxlErr::Property;
      ImportDocuments_ = value == 1;
      return 0;
    case ImporterProperty::Acls:
      return value == 0 ? 0 : DxlErr::Property;
    case ImporterProperty::KeepUnids:
      if (!flag) return DxlErr::Property;
      KeepUnids_ = value == 1;
      return 0;
    case ImporterProperty::LogWarnings:
      if (!flag) return DxlErr::Property;
      LogWarnings_ = value == 1;
      return 0;
    default:
      return DxlErr::Property;
  }
}

NotesStatus DxlImporter::Import(DxlReadCallback read, void* context, EngineState& state, store::Database& db) {
  // Cleared before the first return, so a call that fails early does not show the previous
  // import's results.
  Log_.Reset(LogWarnings_);
  InputDigest_.clear();
  if (read == nullptr) return EngineErr::InvalidArgument;
  ImportScope scope(db);
  if (scope.Status() != 0) {
    Log_.Error(DxlPosition{}, "the import could not begin its transaction (status 0x%04X)", StatusCode(scope.Status()));
    return scope.Status();
  }

  DxlInput input(read, context);
  DxlParseOptions parse;
  parse.StopAtFirstError = StopAtFirstError_;
  parse.ImportDesign = DesignOption_ != 0;
  parse.ImportDocuments = ImportDocuments_;
  DxlWriteOptions write;
  write.ReplaceDesign = DesignOption_ == 6;
  write.KeepUnids = KeepUnids_;
  DxlStoreWriter writer(state, db, write, Log_);
  NotesStatus sinkStatus = 0;
  DxlParseResult result = ParseDxl(input, parse, Log_, writer, &sinkStatus);
  // The parse stopped where the store failed, had it not run on meanwhile.
  NotesStatus spilled = writer.Finish();
  // A store failure found here outranks whatever the parser reported, even unreadable input.
  if (spilled != 0) {
    result = DxlParseResult::Stopped;
    sinkStatus = spilled;
  }

  // Draining adds any bytes the parser left unread to the digest. After an unreadable or stopped
  // parse the digest covers only what was fetched so far.
  if (result != DxlParseResult::Unreadable && result != DxlParseResult::Stopped) input.Drain();
  InputDigest_ = input.DigestHex();

  NotesStatus status = 0;
  if (result == DxlParseResult::Unreadable) status = DxlErr::Unreadable;
  if (result == DxlParseResult::Stopped) status = sinkStatus;
  // Logged errors roll back without changing the status: with five notes written and one error
  // logged, Import returns 0 and the closing log line counts 0 notes.
  bool commit = status == 0 && Log_.Errors() == 0;
  NotesStatus finished = scope.Finish(commit);
  if (commit && finished != 0) {
    Log_.Error(DxlPosition{}, "the import could not be committed (status 0x%04X)", StatusCode(finished));
    status = finished;
  }
  uint32_t stored = commit && finished == 0 ? writer.Created() + writer.Replaced() : 0;
  Log_.Note("Imported %u notes (%u replaced), %zu errors, %zu warnings.", stored,
            commit && finished == 0 ? writer.Replaced() : 0, Log_.Errors(), Log_.Warnings());
  return status;
}
