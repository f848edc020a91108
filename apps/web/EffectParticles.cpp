/*
 * Simulates the short-lived particles of one effect. update() ages and moves the living ones,
 * drops the expired and then turns the emission rate into whole births, with the remainder kept in
 * owed_; emit() gives each birth its random start by style. shownColor() and shownSize() derive
 * the drawn look from the age and leave the particle as it is.
 */
#include "apps/web/EffectParticles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace race_web {

namespace {

constexpr std::array<glm::vec4, 6> kConfetti{{
    {1.0f, 0.32f, 0.35f, 1.0f},
    {1.0f, 0.8f, 0.2f, 1.0f},
    {0.3f, 0.85f, 0.45f, 1.0f},
    {0.3f, 0.6f, 1.0f, 1.0f},
    {0.8f, 0.45f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
}};
constexpr glm::vec4 kDust{0.93f, 0.88f, 0.78f, 0.5f};
constexpr float kGravity = 9.0f;

// The margin lets a nearly white tint count as white; alpha is not looked at.
bool isWhite(glm::vec4 c) { return c.x > 0.99f && c.y > 0.99f && c.z > 0.99f; }

}  // namespace

float EffectParticles::uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
}

void EffectParticles::emit(glm::vec3 origin, float size, glm::vec4 color) {
    // At the cap the birth is lost, not postponed, as update() has already taken it off owed_.
    if (particles_.size() >= kMaxParticles) return;
    Particle p;
    if (style_ == ParticleStyle::Dust) {
        p.position = origin + glm::vec3(uniform(-0.25f, 0.25f), uniform(0.0f, 0.15f), uniform(-0.25f, 0.25f));
        p.velocity = {uniform(-0.3f, 0.3f), uniform(0.3f, 0.7f), uniform(-0.3f, 0.3f)};
        p.life = uniform(0.35f, 0.55f);
        p.size = size * uniform(0.45f, 0.75f);
        p.color = isWhite(color) ? kDust : color;
    } else {
        const float angle = uniform(0.0f, 6.2831853f);
        const float out = uniform(1.5f, 5.0f);
        p.position = origin;
        p.velocity = {std::cos(angle) * out, uniform(7.0f, 12.0f), std::sin(angle) * out};
        p.life = uniform(1.6f, 2.4f);
        p.size = size * uniform(0.18f, 0.3f);
        // The upper bound below 6 keeps the truncated index within 0 to 5.
        const glm::vec4 pick = kConfetti[static_cast<std::size_t>(uniform(0.0f, 5.999f))];
        // One random factor for all three channels varies the brightness but not the hue.
        p.color = isWhite(color) ? pick : color * glm::vec4(glm::vec3(uniform(0.8f, 1.0f)), 1.0f);
        p.spin = uniform(0.0f, 360.0f);
    }
    particles_.push_back(p);
}

void EffectParticles::update(float dt, bool emitting, glm::vec3 origin, float rate, float size, glm::vec4 color) {
    // A long pause counts as 0.1 s at most, so it causes no jump or burst; a negative dt counts as
    // zero.
    const float step = std::clamp(dt, 0.0f, 0.1f);
    for (Particle& p : particles_) {
        p.age += step;
        if (style_ == ParticleStyle::Confetti) {
            p.velocity.y -= kGravity * step;
            p.velocity *= 1.0f - std::min(1.0f, 0.6f * step);
            p.spin += 400.0f * step;
        }
        p.position += p.velocity * step;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.life; }),
                     particles_.end());
    if (!emitting) {
        // The fraction is dropped, so a restarted effect counts from zero.
        owed_ = 0.0f;
        return;
    }
    // A win burst needs more flakes than the effect's trickle gives.
    const float perSecond = style_ == ParticleStyle::Confetti ? std::max(rate, 10.0f) * 4.0f : std::max(rate, 0.0f);
    // Dust at 30 a second and a step of 0.05 s owes 1.5: one is born and 0.5 is carried over.
    owed_ += perSecond * step;
    while (owed_ >= 1.0f) {
        owed_ -= 1.0f;
        emit(origin, size, color);
    }
}

glm::vec4 EffectParticles::shownColor(const Particle& p) const noexcept {
    const float t = p.life > 0.0f ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
    glm::vec4 c = p.color;
    // Dust fades evenly, while confetti keeps its full alpha for three quarters of its life: the
    // factor is 1 at t = 0.75 and 0.4 at t = 0.9.
    c.w *= style_ == ParticleStyle::Dust ? (1.0f - t) : std::min(1.0f, (1.0f - t) * 4.0f);
    return c;
}

float EffectParticles::shownSize(const Particle& p) const noexcept {
    const float t = p.life > 0.0f ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
    // Dust grows from half its size to one and a half times.
    return style_ == ParticleStyle::Dust ? p.size * (0.5f + t) : p.size;
}

}  // namespace race_web
