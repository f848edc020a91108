#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace engine {

/// Switches behaviours of its object on and off by class name when its
/// `Switch` operation is called: the way scene data hands a runner over from
/// its course behaviours to its finish behaviours at the end of the course.
class ComponentSwitch final : public Component {
public:
    std::vector<std::string> enable;   ///< class names switched on
    std::vector<std::string> disable;  ///< class names switched off

    void Switch();
};

}  // namespace engine
