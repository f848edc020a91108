#pragma once

namespace engine {
class Object;
}

namespace race {

/// Hears of every knock-back as it happens: the runner and the obstacle that
/// sent it back (by a contact or by `LaserMethod`). A program that wants to
/// count them (the balance report) sets one as a world service; the game
/// itself never reads it, so a round plays the same with or without one.
class KnockBackWatch {
public:
    virtual ~KnockBackWatch() = default;
    virtual void knockedBack(const engine::Object& runner, const engine::Object& obstacle) = 0;
};

}  // namespace race
