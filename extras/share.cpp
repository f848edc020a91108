/*
 * Offers two menu actions that leave the game: sending text through Android's chooser and opening
 * the store page. Sharing runs as a coroutine that waits for the end of the frame and then drives
 * Java objects through the bridge, while rating works at once from build settings and the device.
 * Both look up their services when used and log an error if one is absent.
 */
#include "extras/share.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/device/AndroidBridge.h"
#include "platform/device/AppConfig.h"
#include "platform/device/Device.h"

namespace extras {

namespace {

constexpr const char* kIntentClass = "android.content.Intent";
/// The engine's Android player class; its static "currentActivity" is the running activity.
constexpr const char* kPlayerClass = "com.unity3d.player.UnityPlayer";
constexpr const char* kStoreDetailsPath = "/store/apps/details?id=";

/// A host name of letters, digits, '-' and '.': nothing that could change the
/// address's path or query.
bool isHostName(std::string_view host) {
    // The parameter is unsigned char because std::isalnum is undefined for negative values, which
    // a plain char may hold. The empty check is needed as all_of accepts an empty range.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '.';
    });
}

/// An Android package name: letters, digits, '_' and '.'.
bool isPackageName(std::string_view id) {
    // Unlike a host name, this permits '_' and refuses '-'.
    return !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_' || c == '.';
    });
}

}  // namespace

void share::onCreate() { apiData.bind(world(), "share"); }

void share::OnAndroidTextSharingClick() { startSequence(shareText()); }

void share::OniOSTextSharingClick() {}

engine::Sequence share::shareText() {
    // Nothing below runs until the frame ends, so the services and the record are read at that
    // point, not at the click.
    co_await engine::waitEndOfFrame();
    auto* bridge = world().service<engine::AndroidBridge>();
    if (bridge == nullptr) {
        engine::Log::error("share: the program set up no Android bridge");
        co_return;
    }
    // Without a record the text is empty, and the chooser is still opened.
    const std::string text = apiData ? apiData->shareURL : std::string();
    engine::JavaClass intentClass = bridge->findClass(kIntentClass);
    engine::JavaObject intent = intentClass.newObject();
    intent.call("setAction", intentClass.getStatic("ACTION_SEND"));
    // The MIME type lets Android offer the applications that accept plain text.
    intent.call("setType", "text/plain");
    // The same text serves as subject and as body.
    intent.call("putExtra", intentClass.getStatic("EXTRA_SUBJECT"), text);
    intent.call("putExtra", intentClass.getStatic("EXTRA_TEXT"), text);
    // startActivity has to be called on an activity, so the running one is fetched from the player
    // class.
    engine::JavaObject activity = bridge->findClass(kPlayerClass).getStaticObject("currentActivity");
    engine::JavaObject chooser = intentClass.callStaticObject("createChooser", intent, "Share Via");
    activity.call("startActivity", chooser);
}

void share::RateUs() {
    auto* config = world().service<engine::AppConfig>();
    auto* device = world().service<engine::Device>();
    if (config == nullptr || device == nullptr) {
        engine::Log::error("share: the program set up no device or build settings for the store page");
        return;
    }
    const std::string host = config->get(engine::config_keys::kStoreHost);
    const std::string id = device->applicationIdentifier();
    // Both values are joined into the address without escaping, so a '/', '?' or '&' in either
    // would alter its structure; such values stop the action here.
    if (!isHostName(host) || !isPackageName(id)) {
        engine::Log::error("share: the build's store host (" + std::string(engine::config_keys::kStoreHost) +
                           ") or application identifier is missing or not a plain name");
        return;
    }
    device->openUrl("https://" + host + kStoreDetailsPath + id);
}

}  // namespace extras
