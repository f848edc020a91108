// The browser build's settings store, run under node with a stand-in for
// the page's localStorage (node has none of its own).
#ifdef __EMSCRIPTEN__

#include "platform/settings/LocalStorageWebSettingsStore.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/settings/SettingsFactory.h"

// clang-format off
EM_JS(void, fake_storage_install, (), {
    var items = new Map();
    globalThis.fakeStorage = { items: items, refuse: false };
    globalThis.localStorage = {
        getItem: function(key) { return items.has(String(key)) ? items.get(String(key)) : null; },
        setItem: function(key, value) {
            // Throwing before the map is touched leaves the old item in place, as a full
            // localStorage does: with i:2 stored, a refused i:3 still reads back as i:2.
            if (globalThis.fakeStorage.refuse) throw new Error("QuotaExceededError");
            items.set(String(key), String(value));
        },
        removeItem: function(key) { items.delete(String(key)); },
    };
});
EM_JS(void, fake_storage_remove, (), { delete globalThis.localStorage; });
EM_JS(void, fake_storage_refuse, (int refuse), { globalThis.fakeStorage.refuse = refuse !== 0; });
EM_JS(void, fake_storage_put, (const char* key, const char* value), {
    globalThis.fakeStorage.items.set(UTF8ToString(key), UTF8ToString(value));
});
// Gives -1 for a missing key and otherwise the UTF-8 byte count without the closing NUL, so 0
// means a stored empty text.
EM_JS(int, fake_storage_get, (const char* key, char* out, int size), {
    var value = globalThis.fakeStorage.items.get(UTF8ToString(key));
    if (value === undefined) return -1;
    return stringToUTF8(value, out, size);
});
EM_JS(int, fake_storage_count, (), { return globalThis.fakeStorage.items.size; });
// clang-format on

namespace engine {
namespace {

/// What the page's localStorage holds under a key, as text ("" when missing).
std::string raw(const std::string& key) {
    std::vector<char> buffer(1 << 20);
    const int length = fake_storage_get(key.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    return length < 0 ? std::string("<missing>") : std::string(buffer.data(), static_cast<std::size_t>(length));
}

// Each test starts with an empty fake storage and a store opened on it under the prefix race-game.
// The tests look at the same data from two sides: through the store, and through raw() or the
// fake_storage functions.
class LocalStorageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before open(), which needs a localStorage to work on. The new map and
        // cleared refuse flag also wipe what an earlier test left in the same process.
        fake_storage_install();
        store = LocalStorageWebSettingsStore::open("race-game");
        ASSERT_NE(dynamic_cast<LocalStorageWebSettingsStore*>(store.get()), nullptr);
    }

    // Built before SetUp runs, so lines logged while the store opens count too.
    LogCapture log;
    std::unique_ptr<SettingsStore> store;
};

TEST_F(LocalStorageStoreTest, ValuesComeBackByteForByteInANewStore) {
    // Texts holding a NUL are given with their length, since a std::string made from a plain
    // literal would end there. The bytes ff fe 80 are not valid UTF-8, so a plain trip through
    // JavaScript strings would not bring them back.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"PlayerName", "Zoë 🚗"},
        {"markup", "<img src=x onerror=alert(1)>"},
        {"empty", ""},
        {"名前", "имя"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {"not utf-8", std::string("\xff\xfe\x80 raw", 7)},
        {"long", std::string(300'000, 'v') + "end"},
    };
    const std::vector<std::pair<std::string, int>> ints = {{"min", INT_MIN}, {"max", INT_MAX}, {"Levels", 3}};
    for (const auto& [key, value] : strings) store->setString(key, value);
    for (const auto& [key, value] : ints) store->setInt(key, value);

    // A reload of the page: a new store over the same storage.
    auto reopened = LocalStorageWebSettingsStore::open("race-game");
    // The defaults differ from every stored value, so a lost entry cannot pass, not even the empty
    // text.
    for (const auto& [key, value] : strings) EXPECT_EQ(reopened->getString(key, "missing"), value) << key;
    for (const auto& [key, value] : ints) EXPECT_EQ(reopened->getInt(key, 12345), value) << key;
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LocalStorageStoreTest, KeysSitUnderTheFixedPrefixAndSayTheirType) {
    store->setInt("Levels", 4);
    store->setString("PlayerName", "Ada");
    EXPECT_EQ(raw("race-game/Levels"), "i:4");
    EXPECT_EQ(raw("race-game/PlayerName"), "s:Ada");
    // Two keys make two items: the store adds none of its own.
    EXPECT_EQ(fake_storage_count(), 2);

    // The type rules of every store: a write replaces value and type.
    store->setString("Levels", "4");
    EXPECT_EQ(store->getInt("Levels", -1), -1);
    EXPECT_EQ(store->getString("Levels", ""), "4");
    store->deleteKey("Levels");
    EXPECT_FALSE(store->hasKey("Levels"));
    EXPECT_EQ(raw("race-game/Levels"), "<missing>");

    // Another prefix is another store.
    auto other = LocalStorageWebSettingsStore::open("other-game");
    EXPECT_FALSE(other->hasKey("PlayerName"));
}

TEST_F(LocalStorageStoreTest, EntriesOfAnyOtherFormReadAsMissing) {
    // Each text breaks the form in its own way: no type mark, no digits, letters, a number above
    // INT_MAX (2147483647), a fraction, an unknown mark, nothing at all, a mark without its colon.
    for (const char* stored : {"4", "i:", "i:four", "i:99999999999", "i:1.5", "x:1", "", "s"}) {
        fake_storage_put("race-game/Levels", stored);
        EXPECT_FALSE(store->hasKey("Levels")) << stored;
        EXPECT_EQ(store->getInt("Levels", 1), 1) << stored;
    }
    // The store was opened before this entry was put, so it has to look in storage at the time of
    // the read to find it.
    fake_storage_put("race-game/Levels", "i:-7");
    EXPECT_EQ(store->getInt("Levels", 1), -7);
}

TEST_F(LocalStorageStoreTest, RefusedWritesLastTheSessionAndAreReportedOnce) {
    store->setInt("Levels", 2);
    fake_storage_refuse(1);
    store->setInt("Levels", 3);
    store->setString("PlayerName", "Bo");
    // Storage still holds i:2, so the 3 comes from what the store keeps in memory, which has to
    // win over the stored entry.
    EXPECT_EQ(store->getInt("Levels", -1), 3);
    EXPECT_EQ(store->getString("PlayerName", ""), "Bo");
    EXPECT_EQ(raw("race-game/Levels"), "i:2");
    EXPECT_EQ(log.lines().size(), 1u);

    fake_storage_refuse(0);
    store->setInt("Levels", 5);
    EXPECT_EQ(raw("race-game/Levels"), "i:5");
    // The write of this key was refused, so the delete has to drop the copy in memory as well.
    store->deleteKey("PlayerName");
    EXPECT_FALSE(store->hasKey("PlayerName"));
}

TEST(LocalStorageOpenTest, APageWithoutStorageRunsOnMemoryAndTheFactoryPicksTheStore) {
    // An earlier test in this process may have left its fake behind.
    fake_storage_remove();
    {
        LogCapture log;
        auto store = openSettingsStore("race-game");
        EXPECT_NE(dynamic_cast<MemorySettingsStore*>(store.get()), nullptr);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    fake_storage_install();
    EXPECT_NE(dynamic_cast<LocalStorageWebSettingsStore*>(openSettingsStore("race-game").get()), nullptr);
    EXPECT_NE(dynamic_cast<MemorySettingsStore*>(openSettingsStore("").get()), nullptr);
}

}  // namespace
}  // namespace engine

#endif
