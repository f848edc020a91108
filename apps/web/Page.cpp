/*
 * Bridges C++ and the browser: each EM_JS function holds a JavaScript body, and the functions in
 * race_web::page wrap them in C++ types. Numbers and flags cross as double or int, and text going
 * out as a null-terminated pointer that JavaScript decodes. Text coming back is written into a
 * buffer the C++ side owns, with the byte length as the return value. Structured data travels as
 * JSON and is parsed on the JavaScript side. The RacePage, RaceAudio, RacePortal and RaceOverlays
 * objects must exist before the calls that use them.
 */
#include "apps/web/Page.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <string>

// clang-format off
EM_JS(double, race_page_now, (), { return performance.now(); });
EM_JS(double, race_page_wall_clock, (), { return Date.now(); });
// There is no size check here, unlike the two readers below: stringToUTF8 cuts a longer text to
// fit the buffer.
EM_JS(int, race_page_origin, (char* buffer, int size), { return stringToUTF8(location.origin, buffer, size); });
// Gives -1 when the value and its terminator do not fit, so a cut-off value is never handed back;
// an absent parameter gives 0, just like an empty one.
EM_JS(int, race_page_url_parameter, (const char* name, char* buffer, int size), {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
    if (lengthBytesUTF8(value) + 1 > size) return -1;
    return stringToUTF8(value, buffer, size);
});
// replaceState changes the address without loading the page again, and the entry's existing state
// object is passed on unchanged.
EM_JS(void, race_page_forget_url_parameter, (const char* name), {
    var url = new URL(location.href);
    url.searchParams.delete(UTF8ToString(name));
    history.replaceState(history.state, "", url.toString());
});
// The params must be valid JSON, since JSON.parse throws otherwise. The size rule is the same as
// for the URL parameter.
EM_JS(int, race_page_shareable_url, (const char* params, char* buffer, int size), {
    var url = RacePortal.shareableUrl(JSON.parse(UTF8ToString(params)));
    if (lengthBytesUTF8(url) + 1 > size) return -1;
    return stringToUTF8(url, buffer, size);
});
EM_JS(double, race_page_viewport_width, (), { return RacePage.viewport().width; });
EM_JS(double, race_page_viewport_height, (), { return RacePage.viewport().height; });
EM_JS(double, race_page_inset, (int edge), { return RacePage.insets()[edge]; });
EM_JS(int, race_page_reduced_motion, (), { return RacePage.reducedMotion() ? 1 : 0; });
EM_JS(void, race_page_parts, (const char* json), { RacePage.parts(JSON.parse(UTF8ToString(json))); });
EM_JS(void, race_page_sound, (const char* json), {
    var frame = JSON.parse(UTF8ToString(json));
    RaceAudio.update(frame.loops, frame.shots);
});
EM_JS(void, race_page_muted, (int muted), { RacePage.setMuted(muted !== 0); });
EM_JS(void, race_page_suspend_sound, (int suspended), { RaceAudio.setSuspended(suspended !== 0); });
EM_JS(void, race_page_first_frame, (), { RacePage.firstFrame(); });
EM_JS(void, race_page_problem, (const char* text), { RacePage.showProblem(UTF8ToString(text)); });
EM_JS(void, race_page_notice, (const char* text), { RacePage.showNotice(UTF8ToString(text)); });
EM_JS(void, race_page_vibrate, (), { RacePage.vibrate(); });
EM_JS(void, race_page_open_url, (const char* url), { RacePage.openUrl(UTF8ToString(url)); });
EM_JS(void, race_page_goodbye, (), { RaceOverlays.goodbye(); });
// clang-format on

namespace race_web::page {

double now() { return race_page_now(); }
double wallClock() { return race_page_wall_clock(); }

// A missing, empty or oversized value comes back as an empty string. With 65536 bytes of buffer, a
// value of 65535 bytes still fits beside its terminator.
std::string urlParameter(std::string_view name) {
    // A string_view need not end in a null, which UTF8ToString relies on, hence the copy.
    const std::string key(name);
    // A query parameter is at most a few kilobytes (an input script of a round).
    std::string buffer(64 * 1024, '\0');
    const int length = race_page_url_parameter(key.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    if (length <= 0) return {};
    // The returned length leaves out the terminator, so this trims the buffer to the text alone.
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

void forgetUrlParameter(std::string_view name) {
    const std::string key(name);
    race_page_forget_url_parameter(key.c_str());
}

// Empty when the address needs more than 16383 bytes, so callers should check before offering it.
std::string shareableUrl(const std::string& paramsJson) {
    // The page's origin and path and a record's text at most.
    std::string buffer(16 * 1024, '\0');
    const int length = race_page_shareable_url(paramsJson.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    if (length <= 0) return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

// Holds at most 511 bytes of text and the terminator.
std::string origin() {
    char buffer[512] = {};
    const int length = race_page_origin(buffer, static_cast<int>(sizeof buffer));
    return std::string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

glm::vec2 viewport() {
    return {static_cast<float>(race_page_viewport_width()), static_cast<float>(race_page_viewport_height())};
}

// The indices follow the field order of SafeInsets, so the array from RacePage.insets() must list
// its edges in that same order.
SafeInsets safeInsets() {
    return {static_cast<float>(race_page_inset(0)), static_cast<float>(race_page_inset(1)),
            static_cast<float>(race_page_inset(2)), static_cast<float>(race_page_inset(3))};
}

bool prefersReducedMotion() { return race_page_reduced_motion() != 0; }
void showParts(const std::string& json) { race_page_parts(json.c_str()); }
void sound(const std::string& json) { race_page_sound(json.c_str()); }
void setMuted(bool muted) { race_page_muted(muted ? 1 : 0); }
void suspendSound(bool suspended) { race_page_suspend_sound(suspended ? 1 : 0); }

void firstFrame() { race_page_first_frame(); }

void showProblem(std::string_view message) {
    const std::string text(message);
    race_page_problem(text.c_str());
}

void showNotice(std::string_view message) {
    const std::string text(message);
    race_page_notice(text.c_str());
}

void vibrate() { race_page_vibrate(); }

void openUrl(std::string_view url) {
    const std::string text(url);
    race_page_open_url(text.c_str());
}

void showGoodbye() { race_page_goodbye(); }

}  // namespace race_web::page
