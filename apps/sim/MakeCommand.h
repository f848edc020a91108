#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace race_app {

/// `race make N [--levels DIR] [--out FILE]`: makes level N (13 on) from the
/// kit of a levels folder (default "levels") and writes its scene file, or
/// prints it. Returns the program's exit code.
[[nodiscard]] int runMake(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace race_app
