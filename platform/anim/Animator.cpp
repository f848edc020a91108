/*
 * Chooses the current clip and sends timed events from named flags. setBool numbers each turn-on,
 * queues or drops the flag's events and picks the clip again; onLateFrame advances the clock and
 * sends what has come due. The two halves meet in clock_ and pending_, whose entries are indexes
 * into events_, so removing or reordering events while some are pending would redirect them.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace engine {

namespace {

// Frame times are floats summed into a double clock: an event due at 0.4 s
// after four frames of 0.1 s must not wait for a fifth.
constexpr double kDueTolerance = 1e-6;

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// --- flags -------------------------------------------------------------------------

bool Animator::setBool(std::string_view name, bool value) {
    FlagState* flag = flagFor(name);
    if (flag == nullptr) {
        refuse(name);
        return false;
    }
    // Repeating a value does nothing, so code may set a flag every frame without queuing its
    // events again or restarting its clip.
    if (flag->on == value) return true;
    flag->on = value;
    const std::string flagName = flag->name;
    if (value) {
        flag->turnedOn = ++turnOns_;
        arm(flagName);
    } else {
        cancel(flagName);
    }
    updateCurrentClip();
    return true;
}

bool Animator::getBool(std::string_view name) const noexcept {
    for (const FlagState& f : states_)
        if (f.name == name) return f.on;
    return false;
}

// The pointer leads into states_, and a later call that adds a flag may move the elements, so use
// it before looking up another.
Animator::FlagState* Animator::flagFor(std::string_view name) {
    for (FlagState& f : states_)
        if (f.name == name) return &f;
    // A controller that lists its flags refuses others: a misspelt name in
    // game code would otherwise make a flag that no clip or event reads, and
    // the model would silently stop animating. One that lists none (built in
    // code) makes its flags as they are first set.
    if (name.empty() || (!flags_.empty() && !contains(flags_, name))) return nullptr;
    states_.push_back(FlagState{std::string(name), false, 0});
    return &states_.back();
}

void Animator::refuse(std::string_view name) {
    if (contains(refusedNames_, name)) return;
    refusedNames_.emplace_back(name);
    Log::error("Animator on \"" + object().path() + "\": no flag \"" + std::string(name) +
               "\"; the flag was not set");
}

void Animator::declareFlag(std::string name) {
    if (name.empty() || contains(flags_, name)) return;
    flags_.push_back(std::move(name));
}

void Animator::setSpeed(float speed) noexcept {
    speed_ = (std::isfinite(speed) && speed > 0.0f) ? speed : 0.0f;
}

// The highest turn-on number among the flags still on wins. With "run" turned on first and "jump"
// second the clip is "jump"; when "jump" goes off it is "run" again, starting from 0.
void Animator::updateCurrentClip() {
    const FlagState* latest = nullptr;
    for (const FlagState& f : states_)
        if (f.on && (latest == nullptr || f.turnedOn > latest->turnedOn)) latest = &f;
    const std::string_view clip = latest ? std::string_view(latest->name) : kIdleClip;
    // Turning off a flag that is not the current clip ends here, so the clip's time runs on.
    if (clip == currentClip_) return;
    currentClip_ = clip;
    clipStart_ = clock_;
}

// --- events ------------------------------------------------------------------------

void Animator::addEvent(AnimationEvent event) { events_.push_back(std::move(event)); }

// Due times are absolute on the animation clock: armed at 2.0 with time 0.4, an event is due at
// 2.4, which speed 2 reaches in 0.2 s of frame time.
void Animator::arm(const std::string& flag) {
    for (std::size_t i = 0; i < events_.size(); ++i)
        if (events_[i].flag == flag) pending_.push_back({i, clock_ + events_[i].time});
}

void Animator::cancel(const std::string& flag) {
    std::erase_if(pending_, [&](const PendingEvent& p) { return events_[p.event].flag == flag; });
}

// Looked up when an event fires, not when it is armed, so a new target or parent also receives
// events already pending.
Object* Animator::eventReceiver() const noexcept {
    if (Object* target = eventTarget_.get()) return target;
    if (Object* parent = object().parent()) return parent;
    return &object();
}

void Animator::onLateFrame() {
    clock_ += static_cast<double>(deltaTime()) * speed_;
    // Copies: an event's operation may set flags or add events on this controller.
    for (const PendingEvent& due : takeDueEvents()) {
        if (!alive()) return;  // an earlier event destroyed the controller
        fire(AnimationEvent(events_[due.event]));
    }
}

std::vector<Animator::PendingEvent> Animator::takeDueEvents() {
    std::vector<PendingEvent> due;
    // Entries leave pending_ before they are sent, which is what limits a turn-on to one firing of
    // each event.
    std::erase_if(pending_, [&](const PendingEvent& p) {
        if (p.due > clock_ + kDueTolerance) return false;
        due.push_back(p);
        return true;
    });
    // Entries are stored in arming order, not by time, so a long frame must sort them; equal times
    // keep the arming order.
    std::stable_sort(due.begin(), due.end(),
                     [](const PendingEvent& a, const PendingEvent& b) { return a.due < b.due; });
    return due;
}

void Animator::fire(const AnimationEvent& event) {
    Object* receiver = eventReceiver();
    if (receiver->sendMessage(event.operation) == 0)
        Log::error("Animator on \"" + object().path() + "\": event \"" + event.operation +
                   "\" of flag \"" + event.flag + "\" reached no component of \"" +
                   receiver->path() + "\"");
}

// --- scene data --------------------------------------------------------------------

std::optional<FieldError> Animator::validate() const {
    if (speed_ < 0.0f) return FieldError{"speed", "must be 0 or more"};
    for (std::size_t i = 0; i < flags_.size(); ++i) {
        const std::string at = "element " + std::to_string(i) + ": ";
        if (flags_[i].empty()) return FieldError{"flags", at + "a flag needs a name"};
        // Searches only the elements before i, so in "run", "jump", "run" the error names element
        // 2, the repeat.
        if (std::find(flags_.begin(), flags_.begin() + static_cast<std::ptrdiff_t>(i), flags_[i]) !=
            flags_.begin() + static_cast<std::ptrdiff_t>(i))
            return FieldError{"flags", at + "flag \"" + flags_[i] + "\" is listed twice"};
    }
    // Without a list, flags are made as they are first set, so there is nothing to check event
    // flags against.
    if (flags_.empty()) return std::nullopt;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (!contains(flags_, events_[i].flag))
            return FieldError{"events", "element " + std::to_string(i) + ": flag \"" + events_[i].flag +
                                            "\" is not one of the controller's flags"};
    }
    return std::nullopt;
}

}  // namespace engine
