#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace engine {
class SplineCourse;
class TypeInfo;
}

namespace race {

/// One stretch of a course built from sections.
///
///   {"kind": "straight", "length": 40, "offset": 2}        (offset: an optional
///     sideways drift to the right, along a smooth S that keeps the heading)
///   {"kind": "left" | "right", "angle": 90, "radius": 20}   (degrees, units)
///   {"kind": "up" | "down", "length": 30, "rise": 4}        (a smooth ramp)
///   {"kind": "ladder", "rise": 6}                           (a vertical climb)
///   {"kind": "water" | "crawl" | "crouch" | "jump" | "slow", "length": 15}
///     (a straight stretch of that zone; any other kind takes "zone": "water" etc.)
///   "events": [{"at": 0.4, "call": ["RandomStop"]}]  (at: fraction of the section)
///   "events": [{"metres": 12, "call": ["ArmDropper"], "object": "2"}]
///     (metres into the section, along the course line; "object": the
///     operations' transform argument)
///   "name": "climb"   (optional: what placements along the course call the
///     section; a section is also called by its number from 1)
///
/// Bounds, so that a typing slip cannot make a course of millions of pieces:
/// "length" 1 to 2,000 metres, "radius" 5 to 2,000, "angle" above 0 to 180
/// degrees, "rise" 0 to 100, "offset" -100 to 100; the whole course (the run
/// of all its sections) at most kMaxCourseLength metres.
inline constexpr float kMaxCourseLength = 10000.0f;

struct CourseSection {
    enum class Kind { Straight, Left, Right, Up, Down, Ladder };
    enum class Zone { None, Water, Crawl, Crouch, Jump, Slow };
    struct Event {
        double at = 0.0;
        /// Instead of `at`: metres into the section along the course line.
        std::optional<double> metres;
        std::vector<std::string> operations;
        engine::Ref<engine::Object> object;  ///< optional transform argument
    };
    Kind kind = Kind::Straight;
    Zone zone = Zone::None;
    float length = 0.0f;
    float angle = 90.0f;
    float radius = 20.0f;
    float rise = 0.0f;
    float offset = 0.0f;
    std::string name;  ///< optional; placements along the course name sections by it
    std::vector<Event> events;
};

/// The names a level file gives a section's kind and zone ("straight",
/// "crawl"); an empty text for Zone::None.
[[nodiscard]] const char* kindName(CourseSection::Kind kind) noexcept;
[[nodiscard]] const char* zoneName(CourseSection::Zone zone) noexcept;

/// Builds a course and its geometry from a list of sections: the course's
/// spline points and its zone events (at load, so that the scene's checks see
/// them), then the track, its edges and each zone's pieces along the spline
/// (when the scene starts). The track starts at this object's origin heading
/// +Z; its last section must leave it heading +Z again, because the push arena
/// that follows pushes runners along world +Z.
class CourseBuilder final : public engine::Component {
public:
    /// The material library's name of what the track is drawn with.
    static constexpr const char* kTrackMaterial = "Track";

    std::vector<CourseSection> sections;
    float width = 12.0f;  ///< the track's width
    bool edges = true;    ///< low kerbs along both sides of the track
    /// How far the runners ride above the course line on land (their land
    /// height offset, 6.02 by default): the line runs this far below the track.
    float runnerHeight = 6.02f;

    [[nodiscard]] std::optional<engine::FieldError> prepare() override;
    [[nodiscard]] std::optional<engine::FieldError> validate() const override;
    void onCreate() override;

    /// A point of the built course in this object's frame: where it is, its
    /// heading (radians from +Z towards +X) and its slope (rise over run).
    struct Station {
        glm::vec3 position{0.0f};
        float heading = 0.0f;
        float slope = 0.0f;
    };
    /// The course from the sections, sampled at most `step` units apart, with
    /// the distance of each sample from the start and its section's index.
    struct Sample {
        Station at;
        float distance = 0.0f;
        std::size_t section = 0;
    };
    [[nodiscard]] std::vector<Sample> sample(float step) const;

    /// The course line's points in this object's frame: what the course's
    /// SplineCourse is given (runnerHeight below the track).
    [[nodiscard]] std::vector<glm::vec3> linePoints() const;
    /// Where each section starts, in this object's frame.
    [[nodiscard]] std::vector<Station> sectionStarts() const;
    /// The section a placement names: by its "name", or by its number from 1
    /// ("3"); nothing, with what names there are in `error`, when none is.
    [[nodiscard]] std::optional<std::size_t> sectionNamed(std::string_view name, std::string& error) const;

private:
    void buildPieces();
    void buildSection(std::size_t index, const std::vector<Sample>& samples);
    engine::Object& piece(const std::string& name, const Station& at, glm::vec3 offset, glm::vec3 size,
                          const char* material, bool solid, bool trigger = false);
    engine::SplineCourse* course() const;

    bool built_ = false;
    const engine::TypeInfo* boxType_ = nullptr;   ///< while the pieces are built
    const engine::TypeInfo* meshType_ = nullptr;
};

}  // namespace race

template <>
struct engine::FieldCodec<race::CourseSection> {
    static std::optional<std::string> read(race::CourseSection& out, const Json& j, LoadContext& ctx);
    static Json write(const race::CourseSection& s);
};

/// A course's sections: a fault names the section by its number from 1 and
/// its kind ("section 3 (up): ..."), and the whole course is bounded.
template <>
struct engine::FieldCodec<std::vector<race::CourseSection>> {
    static std::optional<std::string> read(std::vector<race::CourseSection>& out, const Json& j, LoadContext& ctx);
    static Json write(const std::vector<race::CourseSection>& sections);
};
