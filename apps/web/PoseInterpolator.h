#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace race_web {

/// Draws the world between its last two fixed steps: after each step it
/// notes where every object sits in its parent; for a picture it moves the
/// objects that moved in the last step to a point between the two places,
/// and afterwards puts them back exactly as they were, so the game never
/// sees the picture's positions.
///
/// Only positions are blended: a rotation written back through the
/// transform is normalised again, which could change its last bits and so
/// the next step. Rotations show the last step's.
class PoseInterpolator {
public:
    /// After a step: the places of this step become the latest.
    void capture(const engine::World& world);
    /// Forgets both steps (a new scene): the next picture shows the state as it is.
    void clear();

    /// Runs `draw` with the objects at `blend` (0: the step before the last,
    /// 1: the last) between their places; everything is put back afterwards.
    template <class Draw>
    void drawBlended(double blend, Draw&& draw) {
        apply(blend);
        draw();
        restore();
    }

private:
    struct Place {
        engine::Object* object = nullptr;
        std::uint64_t version = 0;  ///< the object's local version when noted
        glm::vec3 position{0.0f};
    };

    static void note(engine::Object& object, std::vector<Place>& out);
    void apply(double blend);
    void restore();

    std::vector<Place> previous_;
    std::vector<Place> latest_;
    std::uint64_t previousHierarchy_ = 0;
    std::uint64_t latestHierarchy_ = 0;
    /// The objects moved for the picture, with their own positions.
    std::vector<std::pair<std::size_t, glm::vec3>> moved_;
};

}  // namespace race_web
