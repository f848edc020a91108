#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace engine {

/// Lines and cubes that preview drawing emits while editing; a front end
/// draws them over the scene. The current colour applies to what follows.
class DebugDraw {
public:
    struct Line {
        glm::vec3 from;
        glm::vec3 to;
        glm::vec4 color;
    };
    struct Cube {
        glm::vec3 center;
        glm::vec3 size;
        glm::vec4 color;
        bool wire;  ///< edges only
    };

    void setColor(glm::vec4 color) noexcept { color_ = color; }
    [[nodiscard]] glm::vec4 color() const noexcept { return color_; }
    void line(glm::vec3 from, glm::vec3 to) { lines_.push_back({from, to, color_}); }
    void cube(glm::vec3 center, glm::vec3 size) { cubes_.push_back({center, size, color_, false}); }
    void wireCube(glm::vec3 center, glm::vec3 size) { cubes_.push_back({center, size, color_, true}); }
    void clear() noexcept {
        lines_.clear();
        cubes_.clear();
        color_ = glm::vec4(1.0f);
    }

    [[nodiscard]] const std::vector<Line>& lines() const noexcept { return lines_; }
    [[nodiscard]] const std::vector<Cube>& cubes() const noexcept { return cubes_; }

private:
    glm::vec4 color_{1.0f};  // white, until set
    std::vector<Line> lines_;
    std::vector<Cube> cubes_;
};

}  // namespace engine
