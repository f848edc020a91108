/*
 * Runs one set of tests against each type in Backends, to hold them to the same rules for missing
 * keys, value types, odd texts and deletes. A backend is a small struct whose open() returns a new
 * store; the fixture makes the backend, then the store, and the tests use it through the
 * SettingsStore interface alone. A log capture made before both lets TearDown fail a test in which
 * a backend logged something. The browser build runs the memory backend only.
 */
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/settings/MemorySettingsStore.h"

#ifndef __EMSCRIPTEN__
#include "TempFolder.h"
#include "platform/settings/SqliteSettingsStore.h"
#endif

namespace engine {
namespace {

struct MemoryBackend {
    [[nodiscard]] std::unique_ptr<SettingsStore> open() {
        return std::make_unique<MemorySettingsStore>();
    }
};

#ifndef __EMSCRIPTEN__
struct SqliteBackend {
    // Holds the database file, so it has to outlive the store that open() returns.
    settings_test::TempFolder folder;
    [[nodiscard]] std::unique_ptr<SettingsStore> open() {
        SqliteOpenResult opened = SqliteSettingsStore::open(folder.file("settings.db"));
        // EXPECT, because ASSERT cannot be used in a function that returns a value; SetUp stops
        // the test if the store is null.
        EXPECT_EQ(opened.status, SqliteOpenStatus::Opened) << opened.detail;
        return std::move(opened.store);
    }
};
using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
#else
using Backends = ::testing::Types<MemoryBackend>;
#endif

/// The behaviour every backend shares. Nothing here should make a backend log an error.
template <typename Backend>
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(store, nullptr); }
    void TearDown() override { EXPECT_EQ(log.lines(), std::vector<std::string>{}); }

    // The order of these three matters: log catches what open() logs, and store, built from
    // backend, is destroyed first, before the folder with its file is removed.
    LogCapture log;
    Backend backend;
    std::unique_ptr<SettingsStore> store = backend.open();
};
TYPED_TEST_SUITE(SettingsStoreTest, Backends);

TYPED_TEST(SettingsStoreTest, MissingKeyReadsAsDefault) {
    // The fixture is a template here, so its members are reached through this->.
    SettingsStore& store = *this->store;
    EXPECT_FALSE(store.hasKey("volume"));
    EXPECT_EQ(store.getInt("volume", 7), 7);
    EXPECT_EQ(store.getString("volume", "loud"), "loud");
    EXPECT_EQ(store.getString("volume", {}), "");
    // Deleting a key that is not there changes nothing and, by the check in TearDown, logs
    // nothing.
    store.deleteKey("volume");
    EXPECT_FALSE(store.hasKey("volume"));
}

TYPED_TEST(SettingsStoreTest, RoundTripsAwkwardKeysAndValues) {
    struct Entry {
        std::string key;
        std::string value;
    };
    // Player names end up in values: quotes and SQL must come back as plain text.
    const std::vector<Entry> strings = {
        {"name", "O'Brien \"Speedy\""},
        {"it's", "'); DROP TABLE settings; --"},
        {"a;b", "x; DELETE FROM settings WHERE 1;"},
        {"?1", "@x :y $z %_"},
        {"名前", "Ünïcødé 🚗 имя"},
        {"", "under the empty key"},
        {"empty value", ""},
        {"Name", "keys differ by case"},
        {"name ", "and by trailing space"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {std::string(4000, 'k'), "under a long key"},
        {"long value", std::string(300'000, 'v') + "end"},
    };
    const std::vector<std::pair<std::string, int>> ints = {
        {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"minus one", -1}};

    SettingsStore& store = *this->store;
    for (const auto& [key, value] : strings) store.setString(key, value);
    for (const auto& [key, value] : ints) store.setInt(key, value);

    // Read back only after every write, so a write landing on another key shows.
    for (const auto& [key, value] : strings) {
        // Cut short so that the key of 4000 characters does not flood a failure message.
        SCOPED_TRACE(key.substr(0, 20));
        EXPECT_TRUE(store.hasKey(key));
        EXPECT_EQ(store.getString(key, "missing"), value);
    }
    for (const auto& [key, value] : ints) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.getInt(key, 12345), value);
    }
}

TYPED_TEST(SettingsStoreTest, NullViewsAreEmptyStrings) {
    SettingsStore& store = *this->store;
    // A default string_view has a null data pointer, unlike a view of "". Handed to
    // sqlite3_bind_text as it is, that pointer would store NULL instead of an empty text.
    store.setString(std::string_view{}, std::string_view{});
    EXPECT_TRUE(store.hasKey(""));
    EXPECT_EQ(store.getString("", "missing"), "");
}

TYPED_TEST(SettingsStoreTest, WritingReplacesValueAndType) {
    SettingsStore& store = *this->store;
    store.setInt("lap", 1);
    store.setInt("lap", 2);
    EXPECT_EQ(store.getInt("lap", -1), 2);

    // A key holds one value of one type: once the text is written the old 2 is gone, and getInt
    // gives its default.
    store.setString("lap", "three");
    EXPECT_EQ(store.getInt("lap", -1), -1);
    EXPECT_EQ(store.getString("lap", "default"), "three");

    store.setInt("lap", 4);
    EXPECT_EQ(store.getString("lap", "default"), "default");
    EXPECT_EQ(store.getInt("lap", -1), 4);

    // Digits stored as a string stay a string.
    store.setString("digits", "42");
    EXPECT_EQ(store.getInt("digits", -1), -1);
    EXPECT_EQ(store.getString("digits", "default"), "42");
}

TYPED_TEST(SettingsStoreTest, DeleteRemovesOnlyThatKey) {
    SettingsStore& store = *this->store;
    store.setInt("music", 3);
    store.setString("player", "Ada");
    store.deleteKey("music");
    EXPECT_FALSE(store.hasKey("music"));
    EXPECT_EQ(store.getInt("music", -1), -1);
    EXPECT_EQ(store.getString("player", "default"), "Ada");

    // A second delete of the same key must do no harm, and the key can be written again
    // afterwards.
    store.deleteKey("music");
    store.setInt("music", 5);
    EXPECT_EQ(store.getInt("music", -1), 5);
}

}  // namespace
}  // namespace engine
