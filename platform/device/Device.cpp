/*
 * Records what the game asks of the device, then passes the request to the front end's handler if
 * one is set, so a headless run can still be inspected afterwards. Addresses must pass
 * isWebAddress before they are recorded or handed on. Pause changes travel the other way, from the
 * front end through setPaused to the registered listeners.
 */
#include "platform/device/Device.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Log.h"
#include "platform/device/AppConfig.h"

namespace engine {

namespace {

// The prefix must be given in lower case, since only the text is lowered.
[[nodiscard]] bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // tolower is undefined for negative values, so a char above 0x7f has to become unsigned
        // first.
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::tolower(c) != prefix[i]) return false;
    }
    return true;
}

/// Keeps a refused address readable in one log line.
[[nodiscard]] std::string shortened(std::string_view url) {
    std::string text(url.substr(0, 80));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return url.size() > 80 ? text + "..." : text;
}

}  // namespace

void Device::vibrate() {
    ++vibrations_;
    if (handlers_.vibrate) handlers_.vibrate();
}

bool Device::isWebAddress(std::string_view url) noexcept {
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://"))
        rest = 8;
    else if (startsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

bool Device::openUrl(std::string_view url) {
    if (!isWebAddress(url)) {
        Log::error("Device: refused to open \"" + shortened(url) + "\": only http and https addresses are opened");
        return false;
    }
    opened_.emplace_back(url);
    if (handlers_.openUrl) handlers_.openUrl(opened_.back());
    return true;
}

void Device::quit() {
    quitRequested_ = true;
    if (handlers_.quit) handlers_.quit();
}

std::string Device::applicationIdentifier() const {
    return config_ ? config_->get(config_keys::kApplicationIdentifier) : std::string();
}

void Device::setPaused(bool paused) {
    if (paused == paused_) return;
    // Stored before the calls, so a listener that asks isPaused() already sees the new state.
    paused_ = paused;
    // A listener may add or remove listeners: walk a copy, skipping removed ones.
    const std::vector<Listener> current = listeners_;
    for (const Listener& listener : current)
        if (listening(listener.id)) listener.call(paused);
}

int Device::onAppStateChanged(AppStateListener listener) {
    // Ids count up from 1 and are not handed out again on removal, so an old id cannot remove a
    // newer listener.
    const int id = nextListenerId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void Device::removeListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const Listener& l) { return l.id == id; }),
                     listeners_.end());
}

bool Device::listening(int id) const noexcept {
    return std::any_of(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; });
}

}  // namespace engine
