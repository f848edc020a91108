// The game in the browser: builds the web game, runs it one world step per
// animation frame, and takes the page's events through the exported
// functions below (called from page/page.js).

#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "apps/web/Page.h"
#include "apps/web/WebGame.h"
#include "apps/web/WebOverlays.h"
#include "platform/core/Log.h"

namespace {

std::unique_ptr<race_web::WebGame> game;

void frame() {
    if (game) game->frame();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void race_pointer(int down, float x, float y) {
    if (game) game->pointer(down != 0, x, y);
}

EMSCRIPTEN_KEEPALIVE void race_release_hold() {
    if (game) game->releaseHold();
}

EMSCRIPTEN_KEEPALIVE void race_visibility(int hidden) {
    if (game) game->setHidden(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void race_set_paused(int paused) {
    if (game) game->setPaused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE void race_set_muted(int muted) {
    if (game) game->setMuted(muted != 0);
}

EMSCRIPTEN_KEEPALIVE void race_set_ghosts(int shown) {
    if (game) game->setGhostsShown(shown != 0);
}

EMSCRIPTEN_KEEPALIVE void race_second_chance() {
    if (game) game->secondChance();
}

EMSCRIPTEN_KEEPALIVE void race_challenge() {
    if (game) game->challengeFriend();
}

EMSCRIPTEN_KEEPALIVE int race_hud_click(int element) { return game && game->click(element) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void race_hud_typed(int element, const char* text) {
    if (game && text != nullptr) game->typed(element, text);
}

EMSCRIPTEN_KEEPALIVE void race_overlay_closed(int id, int completed) {
    race_web::WebOverlays::closedByPage(id, completed != 0);
}

/// The game's state as JSON; the text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* race_state() {
    static std::string text;
    text = game ? game->stateJson() : std::string("{}");
    return text.c_str();
}

}  // extern "C"

int main() {
    // The game's own lines ("changecamera!!", bare numbers) mean nothing to a
    // player: the console gets them when the address asks ("?log=1"); errors always.
    const bool everything = race_web::page::urlParameter("log") == "1";
    engine::Log::attach([everything](std::string_view line, bool isError) {
        if (!isError && !everything) return;
        std::FILE* out = isError ? stderr : stdout;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
    });
    game = std::make_unique<race_web::WebGame>();
    if (auto error = game->start()) {
        engine::Log::error(*error);
        race_web::page::showProblem("The game could not start: " + *error);
        game.reset();
        return 1;
    }
    // Frames come from the browser's animation frames (fps 0); main returns
    // and the runtime stays for them.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
