#pragma once

namespace engine {

class TypeRegistry;

/// Registers the device folder's component types for scene files. The device
/// folder offers services only (Device, AppConfig, AndroidBridge), which the
/// program sets on the world; there is no component to add yet.
void registerDeviceTypes(TypeRegistry& registry);

}  // namespace engine
