#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/settings/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteSettingsStore;

/// How opening a settings database went.
enum class SqliteOpenStatus {
    Opened,       ///< The store is ready to use.
    Corrupt,      ///< The file is not a sound settings database; it was left as it was.
    Unavailable,  ///< The file could not be opened or created (folder, permissions, locks).
    ReadOnly,     ///< The file can be read but not written: see copyReadOnly().
};

/// The outcome of SqliteSettingsStore::open().
struct SqliteOpenResult {
    std::unique_ptr<SqliteSettingsStore> store;  ///< Set only when `status` is Opened.
    SqliteOpenStatus status = SqliteOpenStatus::Unavailable;
    std::string detail;  ///< What went wrong, for the log; empty when opened.
};

/// Settings in one SQLite file, one row per key.
///
/// Every write is a transaction of its own, committed in WAL mode with synchronous=FULL, so
/// it is on disk when the call returns. Keys and values only ever reach SQL as bound
/// parameters. Failed reads give the default and failed writes are dropped; both are
/// reported to the log.
class SqliteSettingsStore final : public SettingsStore {
  public:
    /// How long a write waits for another connection's lock before giving up.
    static constexpr int kBusyTimeoutMs = 1000;

    /// Opens or creates the database at `path` and checks it: a file that is not a
    /// database, fails SQLite's quick_check or holds another schema is reported as
    /// Corrupt without being touched.
    [[nodiscard]] static SqliteOpenResult open(const std::string& path);

    /// Copies every setting of a file that can only be read into `out`, after the same
    /// checks as open(). Returns what went wrong, or nothing.
    [[nodiscard]] static std::optional<std::string> copyReadOnly(const std::string& path,
                                                                 SettingsStore& out);

    ~SqliteSettingsStore() override;

    [[nodiscard]] int getInt(std::string_view key, int defaultValue) const override;
    void setInt(std::string_view key, int value) override;
    [[nodiscard]] std::string getString(std::string_view key,
                                        std::string_view defaultValue) const override;
    void setString(std::string_view key, std::string_view value) override;
    [[nodiscard]] bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;

    /// The file this store writes to.
    [[nodiscard]] const std::string& path() const noexcept { return path_; }

  private:
    struct ConnectionCloser {
        void operator()(sqlite3* db) const noexcept;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    SqliteSettingsStore(std::string path, Connection db, Statement select, Statement upsert,
                        Statement remove) noexcept;

    /// Steps `select` for `key`; true with the statement on the row if the key exists.
    /// The caller must reset the statement.
    [[nodiscard]] bool findRow(std::string_view key) const;
    /// Steps a write statement unless binding it failed (`bindCode`), logging any failure.
    void runWrite(sqlite3_stmt* statement, int bindCode, std::string_view key,
                  std::string_view action);
    void logFailure(std::string_view action, std::string_view key, int code) const;

    std::string path_;
    Connection db_;
    Statement select_;
    Statement upsert_;
    Statement remove_;
};

}  // namespace engine
