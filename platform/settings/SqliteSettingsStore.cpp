#include "platform/settings/SqliteSettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace engine {

namespace {

// `value` has no declared type, so SQLite keeps each value exactly as bound: an int stays
// an INTEGER and a string of digits stays TEXT. The table's shape is checked on open;
// IF NOT EXISTS lets two game instances create a fresh file at the same time.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
    "WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";

struct OpenFailure {
    SqliteOpenStatus status;
    std::string detail;
};
using CheckResult = std::optional<OpenFailure>;

/// Leaves a shared statement ready for its next use, and drops the bound views of the
/// caller's strings.
class ResetOnExit {
  public:
    explicit ResetOnExit(sqlite3_stmt* statement) noexcept : statement_(statement) {}
    ~ResetOnExit() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

  private:
    sqlite3_stmt* statement_;
};

[[nodiscard]] bool isCorruption(int code) noexcept {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

[[nodiscard]] std::string errorText(sqlite3* db, int code) {
    if (db == nullptr || sqlite3_extended_errcode(db) != code) return sqlite3_errstr(code);
    std::string text = sqlite3_errmsg(db);
    const int systemError = sqlite3_system_errno(db);
    if ((code & 0xff) == SQLITE_CANTOPEN && systemError != 0) {
        text += " (";
        text += std::strerror(systemError);
        text += ")";
    }
    return text;
}

/// A failure of SQLite while opening: corruption is told apart from everything else
/// (locks, permissions, I/O), which must never get a healthy file moved aside.
[[nodiscard]] OpenFailure failure(sqlite3* db, int code, std::string_view doing) {
    const auto status =
        isCorruption(code) ? SqliteOpenStatus::Corrupt : SqliteOpenStatus::Unavailable;
    return {status, std::string(doing) + ": " + errorText(db, code)};
}

[[nodiscard]] int bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // An empty view may have no data; a null pointer would bind SQL NULL, not "".
    const char* data = text.data() != nullptr ? text.data() : "";
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

[[nodiscard]] std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(size));
}

/// Runs `sql`, handing each result row to `onRow`; returns SQLite's final code.
int forEachRow(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& onRow) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(raw);
        return code;
    }
    while ((code = sqlite3_step(raw)) == SQLITE_ROW) onRow(raw);
    sqlite3_finalize(raw);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

/// Rows of text columns, `columns` wide.
using TextRows = std::vector<std::vector<std::string>>;

int queryText(sqlite3* db, const char* sql, int columns, TextRows& rows) {
    return forEachRow(db, sql, [&](sqlite3_stmt* statement) {
        auto& row = rows.emplace_back();
        for (int column = 0; column < columns; ++column)
            row.push_back(columnText(statement, column));
    });
}

/// The start of a multi-line SQLite report, fit for one log line.
[[nodiscard]] std::string oneLine(std::string report) {
    constexpr std::size_t kMaxLength = 160;
    if (report.size() > kMaxLength) report = report.substr(0, kMaxLength) + "...";
    for (char& c : report)
        if (c == '\n' || c == '\r') c = ' ';
    return report;
}

[[nodiscard]] CheckResult checkIntegrity(sqlite3* db) {
    TextRows rows;
    const int code = queryText(db, "PRAGMA quick_check", 1, rows);
    if (code != SQLITE_OK) return failure(db, code, "cannot read it");
    if (rows.empty() || rows.front().front() != "ok")
        return OpenFailure{
            SqliteOpenStatus::Corrupt,
            "quick_check failed: " + oneLine(rows.empty() ? "" : rows.front().front())};
    return std::nullopt;
}

/// Accepts an empty database (`fresh` is then set) or one holding just our table.
[[nodiscard]] CheckResult checkSchema(sqlite3* db, bool& fresh) {
    TextRows objects;
    int code = queryText(db, "SELECT type, name FROM sqlite_master ORDER BY name", 2, objects);
    if (code != SQLITE_OK) return failure(db, code, "cannot read its schema");
    fresh = objects.empty();
    if (fresh) return std::nullopt;
    const TextRows expectedObjects{{"table", "settings"}};
    if (objects != expectedObjects)
        return OpenFailure{SqliteOpenStatus::Corrupt, "it holds other tables than settings"};

    TextRows columns;
    code = queryText(db, "SELECT name, type, pk FROM pragma_table_info('settings') ORDER BY cid", 3,
                     columns);
    if (code != SQLITE_OK) return failure(db, code, "cannot read its schema");
    const TextRows expectedColumns{{"key", "TEXT", "1"}, {"value", "", "0"}};
    if (columns != expectedColumns)
        return OpenFailure{SqliteOpenStatus::Corrupt, "its settings table has another layout"};
    return std::nullopt;
}

/// WAL with synchronous=FULL syncs the log on every commit, so a write that returned
/// survives a crash or power cut. Where WAL is not available SQLite keeps its rollback
/// journal, which with FULL is just as durable, so the mode it settles on is accepted.
[[nodiscard]] CheckResult configure(sqlite3* db, bool fresh) {
    TextRows mode;
    int code = queryText(db, "PRAGMA journal_mode=WAL", 1, mode);
    if (code == SQLITE_OK)
        code = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK && fresh)
        code = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return failure(db, code, "cannot set it up");
    return std::nullopt;
}

[[nodiscard]] SqliteOpenResult refused(OpenFailure failure) {
    return {nullptr, failure.status, std::move(failure.detail)};
}

/// Why this process may not write `path` (permissions, a read-only mount, an
/// immutable file), or nothing. Asked with the effective ids, as open(2) does.
[[nodiscard]] std::optional<std::string> notWritable(const std::string& path) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return std::nullopt;
    return std::string(std::strerror(errno));
}

/// Why an existing settings file cannot be written in place, or nothing. The
/// file itself must be writable, and so must its folder: SQLite keeps its
/// write-ahead log and index (or rollback journal) beside the file, and
/// without them no write is safe.
[[nodiscard]] std::optional<std::string> readOnlyPlace(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;  // created, or refused, by the open
    if (auto why = notWritable(path)) return "the file cannot be written: " + *why;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (auto why = notWritable(folder.string())) return "its folder cannot be written: " + *why;
    return std::nullopt;
}

/// `path` as an SQLite URI that opens it immutable: read without locks and
/// without the side files, which a place that cannot be written may not hold.
[[nodiscard]] std::string immutableUri(const std::string& path) {
    std::error_code error;
    std::string absolute = std::filesystem::absolute(path, error).string();
    if (error) absolute = path;
    std::string uri = "file://";
    for (const char c : absolute) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789abcdef";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

/// Whether a write-ahead log with content and its index lie beside the file:
/// changes not yet copied into it, which only a plain read-only connection
/// reads (an immutable one sees the file alone).
[[nodiscard]] bool hasPendingLog(const std::string& path) {
    std::error_code error;
    const auto logSize = std::filesystem::file_size(path + "-wal", error);
    return !error && logSize > 0 && std::filesystem::is_regular_file(path + "-shm", error);
}

}  // namespace

void SqliteSettingsStore::ConnectionCloser::operator()(sqlite3* db) const noexcept {
    sqlite3_close_v2(db);
}

void SqliteSettingsStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

SqliteOpenResult SqliteSettingsStore::open(const std::string& path) {
    // Told before SQLite opens it: a read-write open of a file that cannot be
    // written would make side files beside it, or fail on them later.
    if (auto why = readOnlyPlace(path)) return refused({SqliteOpenStatus::ReadOnly, std::move(*why)});
    sqlite3* raw = nullptr;
    const int code =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection db(raw);
    if (code != SQLITE_OK) return refused(failure(db.get(), code, "cannot open it"));
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        return refused({SqliteOpenStatus::ReadOnly, "it can only be opened read-only"});

    // Until the file has passed its checks, closing must not checkpoint: that would write
    // into a corrupt file and delete its write-ahead log, which belong to the user.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (auto problem = checkIntegrity(db.get())) return refused(std::move(*problem));
    bool fresh = false;
    if (auto problem = checkSchema(db.get(), fresh)) return refused(std::move(*problem));
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (auto problem = configure(db.get(), fresh)) return refused(std::move(*problem));

    Statement statements[3];
    const char* const sql[3] = {kSelect, kUpsert, kDelete};
    for (int i = 0; i < 3; ++i) {
        sqlite3_stmt* statement = nullptr;
        const int prepared = sqlite3_prepare_v2(db.get(), sql[i], -1, &statement, nullptr);
        statements[i].reset(statement);
        if (prepared != SQLITE_OK) return refused(failure(db.get(), prepared, "cannot use it"));
    }
    std::unique_ptr<SqliteSettingsStore> store(
        new SqliteSettingsStore(path, std::move(db), std::move(statements[0]),
                                std::move(statements[1]), std::move(statements[2])));
    return {std::move(store), SqliteOpenStatus::Opened, {}};
}

std::optional<std::string> SqliteSettingsStore::copyReadOnly(const std::string& path,
                                                             SettingsStore& out) {
    // Immutable, so that no -wal or -shm file is made beside a file that
    // cannot be written; a log left with changes (the game was killed) is
    // read through the side files already there.
    Connection db;
    int code = SQLITE_CANTOPEN;
    if (hasPendingLog(path)) {
        sqlite3* raw = nullptr;
        code = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        db.reset(raw);
        TextRows probe;
        if (code == SQLITE_OK) code = queryText(db.get(), "SELECT count(*) FROM sqlite_master", 1, probe);
    }
    if (code != SQLITE_OK) {
        sqlite3* raw = nullptr;
        code = sqlite3_open_v2(immutableUri(path).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        db.reset(raw);
    }
    if (code != SQLITE_OK) return failure(db.get(), code, "cannot open it").detail;
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    if (auto problem = checkIntegrity(db.get())) return problem->detail;
    bool fresh = false;
    if (auto problem = checkSchema(db.get(), fresh)) return problem->detail;
    if (fresh) return std::nullopt;
    const int read = forEachRow(db.get(), "SELECT key, value FROM settings", [&](sqlite3_stmt* row) {
        const std::string key = columnText(row, 0);
        const int type = sqlite3_column_type(row, 1);  // before any reading converts it
        if (type == SQLITE_TEXT) {
            out.setString(key, columnText(row, 1));
        } else if (type == SQLITE_INTEGER) {
            // As getInt() reads them: an integer wider than ours gives the default.
            const sqlite3_int64 value = sqlite3_column_int64(row, 1);
            if (value >= INT_MIN && value <= INT_MAX) out.setInt(key, static_cast<int>(value));
        }
        // Anything else reads as the default in the writable store too: left out.
    });
    if (read != SQLITE_OK) return failure(db.get(), read, "cannot read it").detail;
    return std::nullopt;
}

SqliteSettingsStore::SqliteSettingsStore(std::string path, Connection db, Statement select,
                                         Statement upsert, Statement remove) noexcept
    : path_(std::move(path)),
      db_(std::move(db)),
      select_(std::move(select)),
      upsert_(std::move(upsert)),
      remove_(std::move(remove)) {}

SqliteSettingsStore::~SqliteSettingsStore() = default;

int SqliteSettingsStore::getInt(std::string_view key, int defaultValue) const {
    const ResetOnExit reset(select_.get());
    if (!findRow(key) || sqlite3_column_type(select_.get(), 0) != SQLITE_INTEGER)
        return defaultValue;
    const sqlite3_int64 value = sqlite3_column_int64(select_.get(), 0);
    // Only a file edited by hand can hold an integer wider than ours.
    if (value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

void SqliteSettingsStore::setInt(std::string_view key, int value) {
    const ResetOnExit reset(upsert_.get());
    int code = bindText(upsert_.get(), 1, key);
    if (code == SQLITE_OK) code = sqlite3_bind_int(upsert_.get(), 2, value);
    runWrite(upsert_.get(), code, key, "save");
}

std::string SqliteSettingsStore::getString(std::string_view key,
                                           std::string_view defaultValue) const {
    const ResetOnExit reset(select_.get());
    if (!findRow(key) || sqlite3_column_type(select_.get(), 0) != SQLITE_TEXT)
        return std::string(defaultValue);
    return columnText(select_.get(), 0);
}

void SqliteSettingsStore::setString(std::string_view key, std::string_view value) {
    const ResetOnExit reset(upsert_.get());
    int code = bindText(upsert_.get(), 1, key);
    if (code == SQLITE_OK) code = bindText(upsert_.get(), 2, value);
    runWrite(upsert_.get(), code, key, "save");
}

bool SqliteSettingsStore::hasKey(std::string_view key) const {
    const ResetOnExit reset(select_.get());
    return findRow(key);
}

void SqliteSettingsStore::deleteKey(std::string_view key) {
    const ResetOnExit reset(remove_.get());
    runWrite(remove_.get(), bindText(remove_.get(), 1, key), key, "delete");
}

bool SqliteSettingsStore::findRow(std::string_view key) const {
    int code = bindText(select_.get(), 1, key);
    if (code == SQLITE_OK) code = sqlite3_step(select_.get());
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) logFailure("read", key, code);
    return false;
}

void SqliteSettingsStore::runWrite(sqlite3_stmt* statement, int bindCode, std::string_view key,
                                   std::string_view action) {
    // In autocommit mode the single statement is its own transaction, committed (and
    // synced) before sqlite3_step returns.
    const int code = bindCode == SQLITE_OK ? sqlite3_step(statement) : bindCode;
    if (code != SQLITE_DONE) logFailure(action, key, code);
}

void SqliteSettingsStore::logFailure(std::string_view action, std::string_view key,
                                     int code) const {
    std::string line = "Settings: could not ";
    line += action;
    line += " \"";
    line += key;
    line += "\" in ";
    line += path_;
    line += ": ";
    line += errorText(db_.get(), code);
    Log::error(line);
}

}  // namespace engine
