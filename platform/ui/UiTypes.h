#pragma once

namespace engine {

class TypeRegistry;

/// Registers the HUD components for scene files: "Canvas", "Widget",
/// "Text", "Image", "Slider", "InputField", "Button".
void registerUiTypes(TypeRegistry& registry);

}  // namespace engine
