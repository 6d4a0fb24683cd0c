/*
 * Holds one SQLite connection for the object's lifetime and turns SQLite's error codes into
 * exceptions, whether opening, running SQL text or preparing a statement.
 */
#pragma once
// An SQLite database opened for a benchmark's SQLite side; failures throw with SQLite's message.

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace voltrell::bench {

struct Sqlite {
  sqlite3* db = nullptr;
  explicit Sqlite(const std::filesystem::path& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;
  ~Sqlite() { sqlite3_close(db); }
  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : "sqlite error";
      // The message belongs to SQLite's allocator, so it is freed here, after its text was copied.
      sqlite3_free(message);
      throw std::runtime_error(text);
    }
  }
  // The caller owns the statement and must finalize it before this object closes the connection.
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
    return statement;
  }
};

}  // namespace voltrell::bench
