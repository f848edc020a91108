/*
 * Tests what is particular to the SQLite store, opened directly and not through the factory:
 * values and types outlive the store object, and a write that meets a lock is logged and dropped.
 * Both tests work on one file in a temp folder, the second with a plain SQLite connection as the
 * rival.
 */
#ifndef __EMSCRIPTEN__

#include "platform/settings/SqliteSettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "TempFolder.h"
#include "platform/core/Log.h"

namespace engine {
namespace {

class SqliteSettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.valid()); }

    [[nodiscard]] std::unique_ptr<SqliteSettingsStore> open() const {
        SqliteOpenResult opened = SqliteSettingsStore::open(path);
        EXPECT_EQ(opened.status, SqliteOpenStatus::Opened) << opened.detail;
        return std::move(opened.store);
    }

    settings_test::TempFolder folder;
    std::string path = folder.file("settings.db");
};

TEST_F(SqliteSettingsStoreTest, ReopenKeepsValuesAndTheirTypes) {
    {
        // The scope closes this store, so the one opened below can only know what is in the file.
        auto store = open();
        ASSERT_NE(store, nullptr);
        store->setInt("volume", 8);
        store->setString("player", "Zoë \"Z\" O'Neil; --");
        store->setString("retyped", "text");
        // Changes the type of a stored key, to show that the file keeps the last type as well as
        // the last value.
        store->setInt("retyped", 1);
        store->setInt("deleted", 9);
        store->deleteKey("deleted");
    }
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("volume", -1), 8);
    EXPECT_EQ(store->getString("player", ""), "Zoë \"Z\" O'Neil; --");
    EXPECT_EQ(store->getInt("retyped", -1), 1);
    EXPECT_EQ(store->getString("retyped", "default"), "default");
    EXPECT_FALSE(store->hasKey("deleted"));
}

TEST_F(SqliteSettingsStoreTest, WriteBlockedByAnotherProcessIsLoggedAndDropped) {
    auto store = open();
    ASSERT_NE(store, nullptr);
    store->setInt("volume", 3);

    // Another game instance holding the write lock past the busy timeout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        store->setInt("volume", 4);
        ASSERT_EQ(log.lines().size(), 1U);
        EXPECT_NE(log.lines()[0].find("\"volume\""), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(path), std::string::npos) << log.lines()[0];
        // Reading still works under the other's lock and shows the old 3, not the dropped 4.
        EXPECT_EQ(store->getInt("volume", -1), 3);
    }
    // Frees the lock, after which the same store must write again without being reopened.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    LogCapture log;
    store->setInt("volume", 5);
    EXPECT_EQ(store->getInt("volume", -1), 5);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace engine

#endif
