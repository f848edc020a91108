#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {

class TypeRegistry;
class World;

/// The authoring command line for level designers:
///
///   edit FILE [--out FILE] [--prefabs DIR] [--dt SECONDS] [--draw]
///        [--object PATH COMMAND...]...
///
/// Opens a scene or prefab file in editing mode, runs each COMMAND on the
/// object named by the --object before it (see EditSession::run), redraws
/// the previews, and writes the file back (or to --out). --dt is the time
/// step behaviours see (EditorUpdate moves a path's object only with one;
/// it runs once for each time a command names it);
/// --draw prints the preview's lines and cubes. Log lines go to `out`,
/// errors to `err`. `setUp` may give the editing world its platform services
/// before the file is opened. Returns 0, or 2 for bad arguments, files or
/// commands (nothing is written then).
int runEditTool(const std::vector<std::string>& args, const TypeRegistry& registry, std::ostream& out,
                std::ostream& err, const std::function<void(World&)>& setUp = {});

}  // namespace engine
