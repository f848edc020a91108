#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine::test {

/// Every engine call a Recorder gets, as "<object>.<call>", in order.
inline std::vector<std::string>& calls() {
    static std::vector<std::string> all;
    return all;
}

/// Records each engine call it receives.
class Recorder : public Component {
public:
    void onCreate() override { record("create"); }
    void onStart() override { record("start"); }
    void onFrame() override { record("frame"); }
    void onPhysicsTick() override { record("physics"); }
    void onLateFrame() override { record("late"); }
    void onDestroy() override { record("destroy"); }

    void Ping() { record("Ping"); }
    void Say(const std::string& text) { record("Say:" + text); }
    void Point(Object& target) { record("Point:" + target.name()); }

    int number = 0;
    float speed = 1.0f;
    std::string label;
    Ref<Object> target;
    std::vector<Ref<Object>> targets;
    Ref<Recorder> peer;

private:
    void record(const std::string& call) { calls().push_back(object().name() + "." + call); }
};

/// Only a frame tick: the other hook lists must not hold it.
class FrameOnly : public Component {
public:
    void onFrame() override { ++frames; }
    int frames = 0;
};

/// A field that validation refuses when negative.
class NonNegative : public Component {
public:
    float mass = 1.0f;
    [[nodiscard]] std::optional<FieldError> validate() const override {
        if (mass <= 0.0f) return FieldError{"mass", "must be positive"};
        return std::nullopt;
    }
};

inline void registerTestTypes(TypeRegistry& registry) {
    registry.add<Recorder>("Recorder")
        .field("number", &Recorder::number)
        .field("speed", &Recorder::speed)
        .field("label", &Recorder::label)
        .field("target", &Recorder::target)
        .field("targets", &Recorder::targets)
        .field("peer", &Recorder::peer)
        .operation("Ping", &Recorder::Ping)
        .operation("Say", &Recorder::Say)
        .operation("Point", &Recorder::Point);
    registry.add<FrameOnly>("FrameOnly");
    registry.add<NonNegative>("NonNegative").field("mass", &NonNegative::mass);
}

/// A temporary folder with scene files written by the test.
class SceneFiles {
public:
    SceneFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "race-scenes-XXXXXX").string();
        folder_ = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    }
    ~SceneFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    /// Writes a file below the folder and returns its path.
    std::string write(const std::string& relative, const std::string& text) const {
        const auto path = std::filesystem::path(folder_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    [[nodiscard]] const std::string& folder() const { return folder_; }
    /// Where a file below the folder is (written or not).
    [[nodiscard]] std::string path(const std::string& relative) const { return folder_ + "/" + relative; }

private:
    std::string folder_;
};

}  // namespace engine::test
