#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "apps/web/HudSink.h"

namespace race_web::page {

/// Calls into the page's JavaScript (page/page.js, page/overlays.js). Text
/// goes across as UTF-8 and the page sets it with textContent only.

/// Milliseconds since the page started loading (performance.now()).
[[nodiscard]] double now();
/// Milliseconds since 1970, for seeding a new game.
[[nodiscard]] double wallClock();
/// The page's origin ("http://127.0.0.1:8080"): where its remote document is.
[[nodiscard]] std::string origin();
/// The page address's query parameter `name` ("seed" of "?seed=7"), or "" when absent.
[[nodiscard]] std::string urlParameter(std::string_view name);
/// Takes parameter `name` out of the page's address (the history entry is
/// replaced), so that reloading the page does not act on it again.
void forgetUrlParameter(std::string_view name);
/// The address that opens this game with `params` (a JSON object of names
/// and values), from the page's portal layer (page/portal.js).
[[nodiscard]] std::string shareableUrl(const std::string& paramsJson);
/// The HUD layer's size in CSS pixels.
[[nodiscard]] glm::vec2 viewport();

/// The edges that notches, system bars and the page's notices cover.
[[nodiscard]] SafeInsets safeInsets();
/// Whether the player asked the system for reduced motion.
[[nodiscard]] bool prefersReducedMotion();

/// The page's own parts over the HUD (the results card, the hint, the sound
/// or pause control), as JSON: see page.js, RacePage.parts.
void showParts(const std::string& json);
/// Loops to sound and cues to start, as JSON: see audio.js, RaceAudio.update.
void sound(const std::string& json);
void setMuted(bool muted);
/// A hidden tab or a paused race: no sound until it ends.
void suspendSound(bool suspended);

/// Marks the first picture shown: hides the loading screen and records the time.
void firstFrame();
/// Shows, over everything, that the game cannot go on.
void showProblem(std::string_view message);
/// Shows a note that leaves the game playable (no 3D view, say).
void showNotice(std::string_view message);

void vibrate();
void openUrl(std::string_view url);
/// The player asked to quit: a browser tab cannot close itself, so the page
/// shows a goodbye screen with a way back in.
void showGoodbye();

}  // namespace race_web::page
