/*
 * Drives the share component of a one-object menu scene and checks what reaches the Android
 * bridge, the device and the log. The fixture registers its own services with a world, opens the
 * scene from a temporary file and lets one frame pass; the tests then call the component's click
 * methods directly. Sharing a text only takes effect in the next world step, so that test looks at
 * the bridge before and after stepping. Opening the store page needs no step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "extras/ExtrasTypes.h"
#include "extras/share.h"
#include "monetisation/APIDataLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/device/AndroidBridge.h"
#include "platform/device/AppConfig.h"
#include "platform/device/Device.h"

namespace extras {
namespace {

using engine::AndroidCall;
using Kind = engine::AndroidCallKind;

constexpr const char* kIntent = "android.content.Intent";

/// A menu object with the share behaviour, the record it shares from, and
/// the device it asks.
class Share : public ::testing::Test {
protected:
    Share() : world(registry()) {
        library.add("apidata", record);
        config.set(engine::config_keys::kApplicationIdentifier, "a.b.c");
        config.set(engine::config_keys::kStoreHost, "play.google.com");
        world.setService<monetisation::APIDataLibrary>(&library);
        world.setService<engine::AndroidBridge>(&bridge);
        world.setService<engine::AppConfig>(&config);
        world.setService<engine::Device>(&device);
        const auto path =
            std::filesystem::temp_directory_path() / ("share-" + std::to_string(std::random_device{}()) + ".json");
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the scene is opened from it.
        std::ofstream(path) << R"({"name": "Menu", "objects": [{"name": "ShareButton", "components": [
            {"type": "share", "subject": "s", "body": "b", "apiData": "apidata"}]}]})";
        const auto error = world.openSceneFile(path.string());
        std::filesystem::remove(path);
        EXPECT_FALSE(error) << *error;
        world.step(0.02f);
    }

    static const engine::TypeRegistry& registry() {
        // Built once on first use and kept until the program ends, so it outlives the world of
        // each test.
        static const engine::TypeRegistry types = [] {
            engine::TypeRegistry r;
            registerExtrasTypes(r);
            return r;
        }();
        return types;
    }
    share& menu() { return *world.findComponent<share>(); }

    /// The share sheet's calls for a shared text; the activity is object 1,
    /// then the intent and the chooser are the next two objects made.
    static std::vector<AndroidCall> shareSheet(const std::string& text, int intent) {
        // For intent 2 the extras go on object 2 and the activity starts object#3, the chooser
        // made from it. The scene's own subject "s" and body "b" appear in none of these calls.
        const std::string intentObject = "object#" + std::to_string(intent);
        return {
            {Kind::NewObject, kIntent, intent, "<init>", {}},
            {Kind::GetStatic, kIntent, 0, "ACTION_SEND", {}},
            {Kind::Call, kIntent, intent, "setAction", {"android.intent.action.SEND"}},
            {Kind::Call, kIntent, intent, "setType", {"text/plain"}},
            {Kind::GetStatic, kIntent, 0, "EXTRA_SUBJECT", {}},
            {Kind::Call, kIntent, intent, "putExtra", {"android.intent.extra.SUBJECT", text}},
            {Kind::GetStatic, kIntent, 0, "EXTRA_TEXT", {}},
            {Kind::Call, kIntent, intent, "putExtra", {"android.intent.extra.TEXT", text}},
            {Kind::GetStatic, "com.unity3d.player.UnityPlayer", 0, "currentActivity", {}},
            {Kind::CallStatic, kIntent, 0, "createChooser", {intentObject, "Share Via"}},
            {Kind::Call, "android.app.Activity", 1, "startActivity", {"object#" + std::to_string(intent + 1)}},
        };
    }

    engine::World world;
    // Shared with the library under the name the scene's apiData gives, so a test that changes a
    // field here changes what the component shares.
    std::shared_ptr<monetisation::APIData> record = std::make_shared<monetisation::APIData>();
    monetisation::APIDataLibrary library;
    engine::AndroidBridge bridge;
    engine::AppConfig config;
    engine::Device device{&config};
    engine::LogCapture log;
};

TEST_F(Share, TheShareSheetOffersTheRecordsTextAsSubjectAndTextAtTheEndOfTheFrame) {
    const struct {
        const char* text;
        // Objects are numbered on across bridge.clear(): the first share makes 2 and 3, so the
        // second intent is 4. The empty text is shared like any other.
        int intent;
    } shares[] = {{"Race me: https://example.test/game", 2}, {"", 4}};
    for (const auto& shared : shares) {
        SCOPED_TRACE(shared.text);
        bridge.clear();
        record->shareURL = shared.text;  // as the remote document may have set it
        menu().OnAndroidTextSharingClick();
        EXPECT_TRUE(bridge.calls().empty());
        world.step(0.02f);
        EXPECT_EQ(bridge.calls(), shareSheet(shared.text, shared.intent));
        world.step(0.02f);
        EXPECT_EQ(bridge.calls().size(), shareSheet(shared.text, shared.intent).size());  // once per click
    }
}

TEST_F(Share, SharingOnIosDoesNothing) {
    menu().OniOSTextSharingClick();
    world.step(0.02f);
    EXPECT_TRUE(bridge.calls().empty());
}

TEST_F(Share, RateUsOpensTheStorePageOfTheAppFromTheBuildsStoreHost) {
    menu().RateUs();
    EXPECT_EQ(device.openedUrls(), std::vector<std::string>{"https://play.google.com/store/apps/details?id=a.b.c"});

    // A host or identifier that is not a plain name could change the address: refused.
    for (const auto& [host, id] : std::vector<std::pair<std::string, std::string>>{
             {"evil.test/path?x=", "a.b.c"}, {"", "a.b.c"}, {"play.google.com", "a.b&c=d"}}) {
        // The first two pairs have a bad host and a good identifier, the last the reverse, so each
        // of the two checks is tried by itself.
        config.set(engine::config_keys::kStoreHost, host);
        config.set(engine::config_keys::kApplicationIdentifier, id);
        menu().RateUs();
    }
    // Still only the address from the valid call above; the three refused pairs opened none and
    // logged one message each.
    EXPECT_EQ(device.openedUrls().size(), 1u);
    EXPECT_EQ(log.count("share: the build's store host (storeHost) or application identifier is missing or "
                        "not a plain name"),
              3u);
}

}  // namespace
}  // namespace extras
