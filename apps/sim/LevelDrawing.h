#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/spline/SplinePath.h"

namespace engine {
struct LoadedScene;
}

namespace race_app {

/// A line drawn along the course takes at most this many points, however
/// long the course (its points then lie further apart than a metre).
inline constexpr double kMostLinePoints = 20000.0;

/// Points for a line of `metres` drawn `step` apart, within kMostLinePoints.
[[nodiscard]] inline std::size_t linePoints(double metres, double step) {
    const double n = std::ceil(metres / step);
    return static_cast<std::size_t>(std::isfinite(n) ? std::clamp(n, 1.0, kMostLinePoints) : kMostLinePoints);
}

/// A collider as its eight world corners (round shapes by their bounding box).
using Corners = std::array<glm::vec3, 8>;

/// What a designer sees of a race level, gathered from a loaded scene: every
/// fact is asked of the code that owns it (the course of the runners'
/// followers, the builder's sections, each obstacle behaviour's motion, the
/// session's respawn table) and nothing is worked out a second way.
struct LevelDrawing {
    /// A stretch of the course built from one section of the CourseBuilder.
    struct Section {
        std::size_t index = 0;
        std::string kind;   ///< "straight", "left", ... as the level file writes it
        std::string zone;   ///< "water", "crawl", ... or "" for none
        double from = 0.0;  ///< metres along the course
        double to = 0.0;
        /// "3 left", "6 crouch" (a zone's straight stretch), "4 up (water)":
        /// numbered from 1, as a designer counts the file's sections.
        [[nodiscard]] std::string label() const;
    };
    /// The course line at one runner's sideways offset: where its follower puts it.
    struct Lane {
        std::string runner;
        glm::vec2 offset{0.0f};
        std::vector<glm::vec3> points;
    };
    /// An obstacle tagged "enemy", or a prop that acts on the runners it meets.
    struct Obstacle {
        std::string path;
        std::string what;        ///< "obstacle" (knocks back), "pad" (sinks), "water" (a zone's edge)
        std::optional<int> number;  ///< its obstacle number, when its name is one
        std::string mover;       ///< the behaviour that moves it, or "" when it stands
        std::string motion;      ///< "still", "repeats every 4.2 s", ...
        std::vector<Corners> shapes;  ///< as the scene places them
        std::vector<Corners> reach;   ///< where the shapes go over the whole motion
        std::vector<glm::vec3> track; ///< where the moving object goes, in order
    };
    /// An entry of the respawn table and the obstacle that sends runners there.
    struct Respawn {
        int number = 0;             ///< the obstacle number (entry index + 1)
        double position = 0.0;      ///< course position 0..1, as the table holds it
        std::optional<std::size_t> obstacle;  ///< index into `obstacles`
    };
    /// A course event: where it sits and what it calls.
    struct Event {
        double position = 0.0;
        std::vector<std::string> operations;
        std::string object;  ///< the object it passes, when it names one
        bool knocksBack = false;
    };

    std::string name;  ///< the scene's name
    std::string file;
    std::optional<engine::SplinePath> course;  ///< the runners' course, world space
    float trackWidth = 0.0f;
    float runnerHeight = 0.0f;  ///< the track surface above the course line
    std::vector<Section> sections;
    std::vector<Lane> lanes;
    std::vector<Obstacle> obstacles;
    std::vector<Respawn> respawns;
    std::vector<Event> events;

    /// Metres from the start of the course to course position t. Metres are
    /// measured along the course line the runners follow (course positions
    /// are fractions of its length), so a ladder's climb and a ramp's rise
    /// count, as a runner covers them.
    [[nodiscard]] double metresAt(double t) const { return course ? t * course->length() : 0.0; }
    /// Metres along the course of the course point closest to a world point.
    [[nodiscard]] double metresNear(glm::vec3 point) const {
        return course ? metresAt(course->nearest(point)) : 0.0;
    }
    /// The section that holds the point `metres` from the start, if any.
    [[nodiscard]] const Section* sectionAt(double metres) const;
};

/// Gathers the drawing of a loaded race level. Returns an error when the
/// scene has no course to draw. The scene's courses are rebuilt (their
/// events placed) as the scene would do when it starts.
[[nodiscard]] std::optional<std::string> drawLevel(engine::LoadedScene& scene, const std::string& file,
                                                   LevelDrawing& out);

/// One world point of the course, every so many metres.
struct CoursePoint {
    double metres = 0.0;
    double position = 0.0;  ///< course position 0..1
    glm::vec3 world{0.0f};
    const LevelDrawing::Section* section = nullptr;
};
/// The most points coursePoints gives.
inline constexpr double kMostCoursePoints = 100000.0;
/// The course's points `step` metres apart from the start, and its end;
/// none when that would be more than kMostCoursePoints.
[[nodiscard]] std::vector<CoursePoint> coursePoints(const LevelDrawing& drawing, double step);

}  // namespace race_app
