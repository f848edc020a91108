#pragma once

#include <string>
#include <string_view>

namespace race_app {

struct LevelDrawing;

/// Text from a level file as XML text or an attribute value: a name like
/// "<script>" stays text.
[[nodiscard]] std::string xmlText(std::string_view text);

/// The level as an SVG a designer opens in a browser: the course from above
/// (track, sections, zones, lanes, every obstacle with its reach over its
/// motion, the respawn points joined to their obstacles, the course events)
/// and in profile (heights along the course), with a legend. The same
/// drawing gives the same bytes.
[[nodiscard]] std::string levelSvg(const LevelDrawing& drawing);

}  // namespace race_app
