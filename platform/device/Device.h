#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/Clock.h"

namespace engine {

class AppConfig;

/// What the front end does for the device's requests; each may be empty
/// (headless), in which case the request is only recorded.
struct DeviceHandlers {
    std::function<void()> vibrate;
    std::function<void(const std::string& url)> openUrl;
    std::function<void()> quit;
};

/// The device the game runs on: vibration, opening addresses, quitting, the
/// wall clock and the app going to the background and back. A world service,
/// one per world, set by the program (`world.setService<Device>`).
class Device {
public:
    /// Called with true when the app goes to the background, false when it
    /// comes back.
    using AppStateListener = std::function<void(bool paused)>;

    /// config gives the application identifier; it must outlive the device.
    explicit Device(const AppConfig* config = nullptr) noexcept : config_(config) {}

    void setHandlers(DeviceHandlers handlers) { handlers_ = std::move(handlers); }
    void setConfig(const AppConfig* config) noexcept { config_ = config; }

    /// A short vibration.
    void vibrate();
    [[nodiscard]] int vibrationCount() const noexcept { return vibrations_; }

    /// Opens a web address in the browser. Only http and https addresses are
    /// opened (they may come from remote configuration); anything else is
    /// refused with a log line. Returns whether it was opened.
    bool openUrl(std::string_view url);
    /// Every address opened, in order.
    [[nodiscard]] const std::vector<std::string>& openedUrls() const noexcept { return opened_; }
    /// True for an http or https address with a host and no spaces or
    /// control characters.
    [[nodiscard]] static bool isWebAddress(std::string_view url) noexcept;

    /// Asks the front end to end the program.
    void quit();
    [[nodiscard]] bool quitRequested() const noexcept { return quitRequested_; }

    /// The build's application identifier (e.g. "com.studio.game"), empty
    /// when the configuration has none.
    [[nodiscard]] std::string applicationIdentifier() const;

    [[nodiscard]] Clock& clock() noexcept { return clock_; }
    [[nodiscard]] const Clock& clock() const noexcept { return clock_; }

    /// From the front end: the app went to the background (true) or came back.
    /// Listeners hear only changes.
    void setPaused(bool paused);
    [[nodiscard]] bool isPaused() const noexcept { return paused_; }
    /// Adds a listener; returns its id for removeListener. A listener whose
    /// captures die first must be removed first.
    int onAppStateChanged(AppStateListener listener);
    void removeListener(int id);

private:
    struct Listener {
        int id;
        AppStateListener call;
    };

    [[nodiscard]] bool listening(int id) const noexcept;

    const AppConfig* config_;
    DeviceHandlers handlers_;
    Clock clock_;
    int vibrations_ = 0;
    std::vector<std::string> opened_;
    bool quitRequested_ = false;
    bool paused_ = false;
    std::vector<Listener> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace engine
