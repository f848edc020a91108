/*
 * Finds a widget's place by recursion up the object tree. rect() asks parentRect(), which asks the
 * nearest ancestor widget for its own rect(), until a canvas or the default resolution ends the
 * climb. No result is stored, so a changed field shows in the next call.
 */
#include "platform/ui/Widget.h"

#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"

namespace engine {

namespace {

bool inUnitRange(glm::vec2 v) noexcept { return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f; }

}  // namespace

bool Widget::visible() const noexcept { return object().activeInHierarchy(); }

void Widget::setVisible(bool visible) { object().setActive(visible); }

UiRect Widget::layoutIn(const UiRect& parent) const noexcept {
    const glm::vec2 pivotPoint = parent.at(anchor) + offset;
    // In x, with a parent 200 wide starting at 0, anchor 0.5, offset 10, pivot 0.5 and size 100,
    // the pivot point is 110 and the left edge 60.
    return {pivotPoint - pivot * size, size};
}

UiRect Widget::rect() const { return layoutIn(parentRect()); }

UiRect Widget::parentRect() const {
    // A widget on the canvas object itself is laid out in the whole canvas.
    if (const Canvas* own = object().getComponent<Canvas>()) return own->rootRect();
    for (const Object* o = object().parent(); o != nullptr; o = o->parent()) {
        // The widget is tested before the canvas, so an ancestor holding both answers with its
        // widget's rectangle.
        if (const Widget* widget = o->getComponent<Widget>()) return widget->rect();
        if (const Canvas* root = o->getComponent<Canvas>()) return root->rootRect();
    }
    return {glm::vec2(0.0f), Canvas::kDefaultResolution};
}

Canvas* Widget::canvas() const {
    for (const Object* o = &object(); o != nullptr; o = o->parent())
        if (Canvas* found = o->getComponent<Canvas>()) return found;
    return nullptr;
}

std::optional<FieldError> Widget::validate() const {
    if (!inUnitRange(anchor)) return FieldError{"anchor", "must be within 0..1 of the parent rectangle"};
    if (size.x < 0.0f || size.y < 0.0f) return FieldError{"size", "must not be negative"};
    return std::nullopt;
}

std::optional<FieldError> Widget::checkColor(const char* field, glm::vec4 color) {
    for (int i = 0; i < 4; ++i)
        if (color[i] < 0.0f || color[i] > 1.0f) return FieldError{field, "channels must be within 0..1"};
    return std::nullopt;
}

}  // namespace engine
