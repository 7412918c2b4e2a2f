// A prepared SQLite statement with bound parameters (outside text never
// becomes SQL). When it goes out of scope it is reset and kept for the next
// statement of the same text on that connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/store/StoreStatus.h"

namespace store {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Ok() const { return Ok_; }
  Statement& Bind(int index, int64_t value) {
    Ok_ = Ok_ && sqlite3_bind_int64(Stmt_, index, value) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    Ok_ = Ok_ && sqlite3_bind_text(Stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
                     SQLITE_OK;
    return *this;
  }
  Statement& Bind(int index, const void* bytes, size_t length) {
    Ok_ = Ok_ && sqlite3_bind_blob(Stmt_, index, length ? bytes : "", static_cast<int>(length), SQLITE_TRANSIENT) ==
                     SQLITE_OK;
    return *this;
  }
  // Bytes that stay as they are until the statement has stepped (no copy).
  Statement& BindUnchanged(int index, const void* bytes, size_t length) {
    Ok_ = Ok_ && sqlite3_bind_blob(Stmt_, index, length ? bytes : "", static_cast<int>(length), SQLITE_STATIC) ==
                     SQLITE_OK;
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE, or an error code (also when a bind failed).
  int Step() {
    Rc_ = Ok_ ? sqlite3_step(Stmt_) : SQLITE_ERROR;
    return Rc_;
  }
  // The status naming the cause of the last Step's failure (or of a failed
  // prepare or bind); for a Step that gave a row or the end where the caller
  // wanted the other, the store's fault.
  NotesStatus Fault() const {
    NotesStatus status = StatusOfResult(Db_, Rc_);
    return status != 0 ? status : StatusOfResult(nullptr, SQLITE_INTERNAL);
  }
  int64_t Int(int column) { return sqlite3_column_int64(Stmt_, column); }
  std::string Text(int column) {
    const unsigned char* t = sqlite3_column_text(Stmt_, column);
    return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t),
                                                      static_cast<size_t>(sqlite3_column_bytes(Stmt_, column)));
  }
  std::vector<unsigned char> Blob(int column) {
    const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(Stmt_, column));
    int n = sqlite3_column_bytes(Stmt_, column);
    return b == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(b, b + n);
  }
  bool IsNull(int column) { return sqlite3_column_type(Stmt_, column) == SQLITE_NULL; }
  // Whether a column holds exactly these bytes (compared where SQLite keeps them).
  bool Holds(int column, const std::vector<unsigned char>& bytes) {
    const void* b = sqlite3_column_blob(Stmt_, column);
    const auto n = static_cast<size_t>(sqlite3_column_bytes(Stmt_, column));
    return n == bytes.size() && (n == 0 || memcmp(b, bytes.data(), n) == 0);
  }

 private:
  sqlite3* Db_;
  std::string Sql_;
  sqlite3_stmt* Stmt_ = nullptr;
  bool Ok_ = false;
  int Rc_ = SQLITE_OK;
};

// Finalises the statements kept for a connection; called before it closes.
void ForgetStatements(sqlite3* db);

}  // namespace store
