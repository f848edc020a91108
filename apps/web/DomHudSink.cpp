/*
 * Carries HUD changes from C++ to the page's JavaScript. The EM_JS blocks define JavaScript
 * functions callable from C++, each forwarding to one RacePage.hud function. DomHudSink::apply
 * tests the change mask bit by bit and makes a call for each flagged group of fields, so unflagged
 * fields cost no crossing. The sink keeps no state of its own: the integer id is what ties
 * successive calls to the same node.
 */
#include "apps/web/DomHudSink.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

// clang-format off
EM_JS(void, race_hud_create, (int id, int parent, int kind), { RacePage.hud.create(id, parent, kind); });
// Strings cross as addresses in the module's memory. UTF8ToString copies them into JavaScript
// strings during the call, so the page does not depend on the node's buffers afterwards.
EM_JS(void, race_hud_name, (int id, const char* path, const char* name), {
    RacePage.hud.name(id, UTF8ToString(path), UTF8ToString(name));
});
EM_JS(void, race_hud_visible, (int id, int visible), { RacePage.hud.visible(id, visible !== 0); });
EM_JS(void, race_hud_order, (int id, int order), { RacePage.hud.order(id, order); });
EM_JS(void, race_hud_rect, (int id, float x, float y, float width, float height), {
    RacePage.hud.rect(id, x, y, width, height);
});
// A vector cannot cross as one argument, so the colour travels as four floats and is gathered into
// an array here. Flags cross as 0 or 1 and become real booleans through the comparison with 0.
EM_JS(void, race_hud_text, (int id, int has, const char* text, float pixels, float r, float g, float b, float a,
                            int alignment), {
    RacePage.hud.text(id, has !== 0, UTF8ToString(text), pixels, [r, g, b, a], alignment);
});
EM_JS(void, race_hud_image, (int id, int has, const char* sprite, float r, float g, float b, float a), {
    RacePage.hud.image(id, has !== 0, UTF8ToString(sprite), [r, g, b, a]);
});
EM_JS(void, race_hud_slider, (int id, float fraction, int highlighted), {
    RacePage.hud.slider(id, fraction, highlighted !== 0);
});
EM_JS(void, race_hud_input, (int id, const char* placeholder, const char* value, int maxLength), {
    RacePage.hud.input(id, UTF8ToString(placeholder), UTF8ToString(value), maxLength);
});
EM_JS(void, race_hud_button, (int id, int enabled, int selected), { RacePage.hud.button(id, enabled !== 0, selected !== 0); });
EM_JS(void, race_hud_remove, (int id), { RacePage.hud.remove(id); });
// clang-format on

namespace race_web {

void DomHudSink::apply(int id, const HudNode& node, unsigned changes) {
    using namespace hud_change;
    // Creation goes first: when a mask also holds other bits, the calls below then refer to an id
    // the page has already been given.
    if (changes & kCreated) race_hud_create(id, node.parent, static_cast<int>(node.kind));
    if (changes & kName) race_hud_name(id, node.path.c_str(), node.name.c_str());
    if (changes & kVisible) race_hud_visible(id, node.visible ? 1 : 0);
    if (changes & kOrder) race_hud_order(id, node.order);
    if (changes & kRect) race_hud_rect(id, node.rect.x, node.rect.y, node.rect.width, node.rect.height);
    if (changes & kText) {
        const glm::vec4& c = node.textColor;
        race_hud_text(id, node.hasText ? 1 : 0, node.text.c_str(), node.fontPixels, c.x, c.y, c.z, c.w,
                      static_cast<int>(node.alignment));
    }
    if (changes & kImage) {
        const glm::vec4& c = node.imageColor;
        race_hud_image(id, node.hasImage ? 1 : 0, node.sprite.c_str(), c.x, c.y, c.z, c.w);
    }
    // The last three groups apply to one kind of node each; their bit on a node of another kind is
    // ignored.
    if ((changes & kSlider) && node.kind == HudKind::Slider)
        race_hud_slider(id, node.fraction, node.highlighted ? 1 : 0);
    if ((changes & kInput) && node.kind == HudKind::Input)
        race_hud_input(id, node.placeholder.c_str(), node.value.c_str(), node.maxLength);
    // The node's highlighted flag is what the page receives as a button's selected state.
    if ((changes & kButton) && node.kind == HudKind::Button) race_hud_button(id, node.enabled ? 1 : 0, node.highlighted ? 1 : 0);
}

void DomHudSink::remove(int id) { race_hud_remove(id); }

}  // namespace race_web
