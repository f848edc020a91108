/*
 * Enters the HUD's component types in a type registry, pairing each field name with a pointer to
 * the member that holds it. Private members can be named here because their classes befriend
 * registerUiTypes().
 */
#include "platform/ui/UiTypes.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widget.h"

namespace engine {

void registerUiTypes(TypeRegistry& registry) {
    registry.add<Canvas>("Canvas").field("referenceResolution", &Canvas::referenceResolution);
    // The base first: the widgets below take over its layout fields.
    registry.add<Widget>("Widget")
        .field("anchor", &Widget::anchor)
        .field("pivot", &Widget::pivot)
        .field("offset", &Widget::offset)
        .field("size", &Widget::size);
    registry.add<Text>("Text")
        .base<Widget>()
        .field("text", &Text::text_)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment);
    registry.add<Image>("Image").base<Widget>().field("color", &Image::color).field("sprite", &Image::sprite);
    // Member pointers bypass setRange() and setValue(): a 140 stored on a 0..100 range stays in
    // value_, and value() holds it to 100 on each read.
    registry.add<Slider>("Slider")
        .base<Widget>()
        .field("minValue", &Slider::min_)
        .field("maxValue", &Slider::max_)
        .field("wholeNumbers", &Slider::wholeNumbers_)
        .field("value", &Slider::value_);
    // A text written through its member pointer skips setText(), so validate() is what reports one
    // the player-text policy would change.
    registry.add<InputField>("InputField")
        .base<Widget>()
        .field("text", &InputField::text_)
        .field("characterLimit", &InputField::characterLimit_)
        .field("placeholder", &InputField::placeholder);
    registry.add<Button>("Button")
        .base<Widget>()
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick);
}

}  // namespace engine
