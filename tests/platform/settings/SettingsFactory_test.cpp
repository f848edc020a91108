/*
 * Checks which store openSettingsStore() returns for each state of the path, and what it logs and
 * leaves on disk. An empty path gives a silent memory store, and a usable path gives a SQLite
 * store that keeps its values. A corrupt or foreign file is moved aside and replaced, while a path
 * that cannot be used, or only read, falls back to memory with one log line. The file tests make
 * the bad state on disk first, remember its bytes, open the store and compare afterwards. They are
 * built only outside Emscripten, since they need SQLite, file permissions and child processes.
 */
#include "platform/settings/SettingsFactory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/settings/MemorySettingsStore.h"

#ifndef __EMSCRIPTEN__
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "TempFolder.h"
#include "platform/settings/SqliteSettingsStore.h"
#endif

namespace engine {
namespace {

// No path means no file by choice, so nothing is logged, unlike the fallbacks to memory further
// down.
TEST(SettingsFactoryTest, EmptyPathGivesMemoryStore) {
    LogCapture log;
    auto store = openSettingsStore("");
    ASSERT_NE(dynamic_cast<MemorySettingsStore*>(store.get()), nullptr);
    store->setInt("volume", 2);
    EXPECT_EQ(store->getInt("volume", -1), 2);
    EXPECT_TRUE(log.lines().empty());
}

#ifndef __EMSCRIPTEN__

using settings_test::readBytes;
using settings_test::writeBytes;
namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.valid()); }

    /// Writes a healthy settings file big enough to span many pages.
    void writeRealDatabase() const {
        auto opened = SqliteSettingsStore::open(path);
        ASSERT_EQ(opened.status, SqliteOpenStatus::Opened) << opened.detail;
        // 200 values of 500 bytes make about 100,000 bytes. The store is destroyed on return, so
        // callers damage a file that no store has open.
        for (int i = 0; i < 200; ++i)
            opened.store->setString("key" + std::to_string(i), std::string(500, 'a' + i % 26));
    }

    /// Writes a database with the given schema straight through SQLite.
    void writeForeignDatabase(const char* schema) const {
        // Goes past SqliteSettingsStore so that the file is a valid database without the tables
        // that class would make.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    /// Expects `store` to be a fresh SQLite store at `path` that keeps what is written.
    void expectFreshStoreAtPath(std::unique_ptr<SettingsStore> store) const {
        ASSERT_NE(dynamic_cast<SqliteSettingsStore*>(store.get()), nullptr);
        // writeRealDatabase() stores "key0", so finding it here would mean that old content came
        // through.
        EXPECT_FALSE(store->hasKey("key0"));
        EXPECT_EQ(store->getInt("volume", 6), 6);
        store->setInt("volume", 9);
        // Closes the store first, so the 9 read below has to come from the file and not from the
        // open store.
        store.reset();
        auto reopened = SqliteSettingsStore::open(path);
        ASSERT_EQ(reopened.status, SqliteOpenStatus::Opened) << reopened.detail;
        EXPECT_EQ(reopened.store->getInt("volume", -1), 9);
    }

    // Stays above path, whose initializer asks the folder for a file name.
    settings_test::TempFolder folder;
    std::string path = folder.file("settings.db");
};

TEST_F(SettingsFileTest, CreatesFileThatKeepsValues) {
    LogCapture log;
    expectFreshStoreAtPath(openSettingsStore(path));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsFileTest, CorruptFileIsKeptAsideAndReplaced) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // The steps only run in the loop below, after the folder has been emptied, so each case builds
    // its file from nothing.
    const std::vector<Case> cases = {
        {"random bytes",
         [&] {
             // The fixed seed gives the same bytes on each run.
             std::mt19937 random(7);
             std::string bytes(8192, '\0');
             for (char& byte : bytes) byte = static_cast<char>(random());
             writeBytes(path, bytes);
         }},
        {"text file", [&] { writeBytes(path, "volume=7\nname=Ada\n"); }},
        {"database cut in half",
         [&] {
             writeRealDatabase();
             // The header at the start survives the cut, but it now describes more pages than the
             // file holds.
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
        {"database cut inside its header",
         [&] {
             writeRealDatabase();
             // A SQLite header is 100 bytes long, so 60 bytes cut through it.
             fs::resize_file(path, 60);
         }},
        {"database with a damaged page",
         [&] {
             writeRealDatabase();
             std::string bytes = readBytes(path);
             // Overwrites 200 bytes from offset 12304 with 0xff and keeps the file's length, so
             // only the content can give the damage away.
             bytes.replace(3 * 4096 + 16, 200, 200, '\xff');
             writeBytes(path, bytes);
         }},
        {"another program's database",
         [&] { writeForeignDatabase("CREATE TABLE scores (player TEXT, time REAL)"); }},
        {"settings table of another layout",
         [&] { writeForeignDatabase("CREATE TABLE settings (key TEXT, value INTEGER, at REAL)"); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes the ".corrupt" file of the case before; with that name taken, the next file
        // would be moved to a numbered name and the checks below would fail.
        for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove(entry);
        test.make();
        const std::string original = readBytes(path);
        // Stops if the preparation left no file, since an absent file would simply be created
        // without any complaint.
        ASSERT_FALSE(original.empty());

        LogCapture log;
        auto store = openSettingsStore(path);

        ASSERT_EQ(log.lines().size(), 1U);
        const std::string& line = log.lines()[0];
        EXPECT_NE(line.find(path + " is corrupt"), std::string::npos) << line;
        // The space after ".corrupt" matters: it rules out a numbered name such as ".corrupt.1".
        EXPECT_NE(line.find("moved it to " + path + ".corrupt "), std::string::npos) << line;
        EXPECT_EQ(readBytes(path + ".corrupt"), original);
        EXPECT_FALSE(fs::exists(path + ".corrupt-wal"));  // the empty log of the check is dropped
        expectFreshStoreAtPath(std::move(store));
    }
}

TEST_F(SettingsFileTest, CorruptFileTakesNextFreeNameWithItsLog) {
    // Both names are taken beforehand, so the search has to go on to ".corrupt.2" without
    // overwriting either file.
    writeBytes(path + ".corrupt", "first");
    writeBytes(path + ".corrupt.1", "second");
    writeBytes(path, "not a database, third");
    // SQLite finds a write-ahead log by adding "-wal" to the database's name. The log must
    // therefore move to ".corrupt.2-wal" to stay with its file, and must not remain beside the new
    // database.
    writeBytes(path + "-wal", "log of the third");

    LogCapture log;
    auto store = openSettingsStore(path);

    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines()[0].find(path + ".corrupt.2"), std::string::npos) << log.lines()[0];
    EXPECT_EQ(readBytes(path + ".corrupt"), "first");
    EXPECT_EQ(readBytes(path + ".corrupt.1"), "second");
    EXPECT_EQ(readBytes(path + ".corrupt.2"), "not a database, third");
    EXPECT_EQ(readBytes(path + ".corrupt.2-wal"), "log of the third");
    expectFreshStoreAtPath(std::move(store));
}

TEST_F(SettingsFileTest, UnusablePathRunsOnDefaults) {
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> make;
        bool needsPermissions;  // root reads and writes everything
    };
    // An ordinary file that the first case uses as if it were a folder.
    const std::string file = folder.file("plain file");
    const std::string locked = folder.file("locked");
    const std::vector<Case> cases = {
        {"folder is a file", file + "/settings.db", [&] { writeBytes(file, "x"); }, false},
        {"folder is missing", folder.file("missing/settings.db"), [] {}, false},
        {"path is a folder", folder.file("folder"),
         [&] { fs::create_directory(folder.file("folder")); }, false},
        {"folder is not accessible", locked + "/settings.db",
         [&] {
             fs::create_directory(locked);
             fs::permissions(locked, fs::perms::none);
         },
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Root passes the permission check, so the locked folder would be usable and the expected
        // fallback would not happen.
        if (test.needsPermissions && geteuid() == 0) continue;
        test.make();
        const std::string before = readBytes(test.path);

        LogCapture log;
        auto store = openSettingsStore(test.path);

        ASSERT_NE(dynamic_cast<MemorySettingsStore*>(store.get()), nullptr);
        ASSERT_EQ(log.lines().size(), 1U);
        // The wording differs from the corrupt case: nothing is moved here, as the check for a
        // ".corrupt" file below confirms.
        EXPECT_NE(log.lines()[0].find(test.path + " cannot be used"), std::string::npos)
            << log.lines()[0];
        store->setInt("volume", 4);
        EXPECT_EQ(store->getInt("volume", -1), 4);
        EXPECT_EQ(readBytes(test.path), before);
        // Without the error code, exists() would throw for the locked folder, whose entries cannot
        // be looked up.
        std::error_code error;
        EXPECT_FALSE(fs::exists(test.path + ".corrupt", error));
    }
    std::error_code error;  // lets the folder be cleaned up
    // When root skipped the last case, the locked folder was never made; the error code absorbs
    // that failure.
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::replace, error);
}

// A settings file the game may only read (the file, its folder, or both
// read-only, or the file immutable): its settings are used, changes stay in
// memory, the log says so once, and nothing is written or made beside it.
// Each case runs in a forked child; permissions are checked by a child that
// gives up root (root writes any file), so it holds whoever runs the tests.
TEST_F(SettingsFileTest, SettingsInAPlaceThatCannotBeWrittenAreReadAndLeftUnchanged) {
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* name;
        bool fileReadOnly;
        bool folderReadOnly;
        bool immutable;  // the file, by chattr: root only
        bool pendingLog;  // the game was killed with changes in the write-ahead log
    };
    const Case cases[] = {
        {"read-only file", true, false, false, false},
        {"read-only folder", false, true, false, false},
        {"read-only file in a read-only folder", true, true, false, false},
        {"read-only file with a log of changes", true, false, false, true},
        {"immutable file", false, false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a folder of its own, because the changes of owner and mode made by the
        // child stay on disk after it ends.
        settings_test::TempFolder place;
        ASSERT_TRUE(place.valid());
        const std::string file = place.file("settings.db");
        // Lives outside the block below so that the pending-log case can write once more and
        // choose when the store closes.
        std::unique_ptr<SqliteSettingsStore> writer;
        {
            auto opened = SqliteSettingsStore::open(file);
            ASSERT_EQ(opened.status, SqliteOpenStatus::Opened) << opened.detail;
            opened.store->setInt("Levels", 7);
            opened.store->setString("Name", "kept");
            writer = std::move(opened.store);
        }
        if (test.pendingLog) {
            // Killed: the last change is in the log, never copied into the file.
            writer->setInt("Levels", 9);
            // The files are copied while the writer is open, because closing the last connection
            // moves the log into the database and removes it. Putting the copies back after the
            // close recreates the state a killed process leaves: an older database with the newest
            // change only in "-wal".
            const std::string copyOf = readBytes(file);
            const std::string logOf = readBytes(file + "-wal");
            const std::string shmOf = readBytes(file + "-shm");
            ASSERT_FALSE(logOf.empty());
            writer.reset();
            writeBytes(file, copyOf);
            writeBytes(file + "-wal", logOf);
            writeBytes(file + "-shm", shmOf);
        } else {
            writer.reset();
        }
        // 9 can only come from the log; 7 in that case would mean that the database was read
        // without it.
        const int expectedLevel = test.pendingLog ? 9 : 7;
        const auto sideFiles = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(place.path())) names.push_back(entry.path().filename());
            // Directory order is unspecified, so the names are sorted to make the two lists
            // comparable.
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto filesBefore = sideFiles();
        const std::string before = readBytes(file);
        if (test.immutable) {
            // Setting the immutable flag takes root, so other users skip the case.
            if (geteuid() != 0) continue;
            if (std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) != 0) continue;  // not on this file system
        }
        // The block runs in a child process, so giving up root there leaves the test runner as it
        // was. Files change owner while the child is still root, and the group is given up before
        // the user, since afterwards it could no longer be changed. The new owner then narrows the
        // permissions itself. The immutable case stays root, as that flag stops root too. Exit
        // code 0 means that all checks in the child held; the empty pattern accepts any error
        // output.
        EXPECT_EXIT(
            {
                const auto fail = [](const char* why) {
                    // Googletest's assertions in the child would not reach the parent's result, so
                    // a failed check is printed and turned into exit code 1.
                    std::fprintf(stderr, "%s\n", why);
                    std::_Exit(1);
                };
                if (!test.immutable && geteuid() == 0 &&
                    (chown(place.path().c_str(), kNobody, kNobody) != 0 || chown(file.c_str(), kNobody, kNobody) != 0 ||
                     (test.pendingLog && (chown((file + "-wal").c_str(), kNobody, kNobody) != 0 ||
                                          chown((file + "-shm").c_str(), kNobody, kNobody) != 0)) ||
                     setgid(kNobody) != 0 || setuid(kNobody) != 0))
                    fail("cannot give up root");
                if (test.fileReadOnly) fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
                if (test.folderReadOnly)
                    fs::permissions(place.path(), fs::perms::owner_read | fs::perms::owner_exec,
                                    fs::perm_options::replace);
                LogCapture log;
                auto store = openSettingsStore(file);
                if (dynamic_cast<MemorySettingsStore*>(store.get()) == nullptr) fail("not a copy in memory");
                if (store->getInt("Levels", 1) != expectedLevel || store->getString("Name", "") != "kept")
                    fail("the file's settings were not read");
                store->setInt("Levels", 8);
                if (store->getInt("Levels", 1) != 8) fail("a change does not last the session");
                if (log.lines().size() != 1 || log.lines()[0].find(file + " is read-only") == std::string::npos)
                    fail("not said once in the log");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        // The flag has to go first: an immutable file cannot be deleted, so the folder could not
        // be cleaned up.
        if (test.immutable) {
            EXPECT_EQ(std::system(("chattr -i '" + file + "'").c_str()), 0);
        }
        std::error_code ignored;  // lets the folder be cleaned up
        fs::permissions(place.path(), fs::perms::owner_all, fs::perm_options::replace, ignored);
        // The child set "Levels" to 8 in its session; equal bytes show that the change did not
        // reach the file.
        EXPECT_EQ(readBytes(file), before);
        EXPECT_EQ(sideFiles(), filesBefore);  // no -wal, -shm or -journal made
    }
}

#endif

}  // namespace
}  // namespace engine
