#pragma once

namespace race {

/// A behaviour of an AI runner that has its part when the HUD eliminates the
/// runner (the last-ranked one, when the player qualifies). The HUD reaches
/// the AI behaviours through this: they build on the race flow, not the
/// race flow on them.
class Eliminable {
public:
    /// The runner is out of this round.
    virtual void eliminate() = 0;

protected:
    Eliminable() = default;
    Eliminable(const Eliminable&) = default;
    Eliminable& operator=(const Eliminable&) = default;
    ~Eliminable() = default;
};

}  // namespace race
