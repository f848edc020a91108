#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace race_app {

/// `race edit`: the authoring tool (platform/editor/EditTool.h) on a scene or
/// prefab file with the game's classes, and with the settings and materials
/// of the levels folder the file belongs to (a prefab of levels/prefabs gets
/// those of levels). Returns the tool's exit code.
int runLevelEdit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace race_app
