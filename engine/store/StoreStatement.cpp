#include "engine/store/StoreStatement.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace store {

namespace {

// Statements ready for reuse, by connection and SQL text. Preparing is most
// of what a small read or write costs, and every write repeats the same few.
struct StatementPool {
  std::mutex Lock;
  std::unordered_map<sqlite3*, std::unordered_multimap<std::string, sqlite3_stmt*>> Idle;
};

StatementPool& Pool() {
  static StatementPool pool;
  return pool;
}

}  // namespace

Statement::Statement(sqlite3* db, const char* sql) : Db_(db), Sql_(sql) {
  {
    StatementPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.Lock);
    auto connection = pool.Idle.find(db);
    if (connection != pool.Idle.end()) {
      auto idle = connection->second.find(Sql_);
      if (idle != connection->second.end()) {
        Stmt_ = idle->second;
        connection->second.erase(idle);
      }
    }
  }
  Ok_ = Stmt_ != nullptr || sqlite3_prepare_v2(db, sql, -1, &Stmt_, nullptr) == SQLITE_OK;
}

Statement::~Statement() {
  if (Stmt_ == nullptr) return;
  sqlite3_reset(Stmt_);
  sqlite3_clear_bindings(Stmt_);
  StatementPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.Lock);
  pool.Idle[Db_].emplace(Sql_, Stmt_);
}

void ForgetStatements(sqlite3* db) {
  StatementPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.Lock);
  auto connection = pool.Idle.find(db);
  if (connection == pool.Idle.end()) return;
  for (auto& idle : connection->second) sqlite3_finalize(idle.second);
  pool.Idle.erase(connection);
}

}  // namespace store
