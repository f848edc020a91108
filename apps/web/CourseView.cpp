#include "apps/web/CourseView.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"
#include "race/gamemanager.h"

namespace race_web {

namespace {

const engine::SplineFollower* playerFollower() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    if (session == nullptr || !session->Particpants) return nullptr;
    const engine::Object* runner = session->Particpants->child(0);
    return runner != nullptr ? runner->getComponent<engine::SplineFollower>() : nullptr;
}

/// The screen box of a stretch's corners, clipped to the picture; false
/// when all of it lies behind the camera or off the picture.
bool screenBox(const glm::mat4& viewProjection, const std::vector<glm::vec3>& corners, glm::vec2 viewport, HudRect& out) {
    glm::vec2 low(1e9f);
    glm::vec2 high(-1e9f);
    bool any = false;
    for (const glm::vec3& corner : corners) {
        const glm::vec4 clip = viewProjection * glm::vec4(corner, 1.0f);
        if (clip.w <= 0.05f) continue;  // behind the eye: not drawn there
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const glm::vec2 screen{(ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y};
        low = glm::min(low, screen);
        high = glm::max(high, screen);
        any = true;
    }
    if (!any) return false;
    low = glm::max(low, glm::vec2(0.0f));
    high = glm::min(high, viewport);
    if (high.x <= low.x || high.y <= low.y) return false;
    out = {low.x, low.y, high.x - low.x, high.y - low.y};
    return true;
}

}  // namespace

std::vector<HudRect> CourseView::ahead(const engine::World& world, glm::vec2 viewport) {
    std::vector<HudRect> rects;
    const engine::SplineFollower* follower = playerFollower();
    const engine::Camera* camera = engine::Camera::main(world);
    const engine::SplinePath* path = follower != nullptr && follower->course ? follower->course->path() : nullptr;
    if (path == nullptr || camera == nullptr || viewport.x < 1.0f || viewport.y < 1.0f) return rects;
    const double length = path->length();
    if (length <= 0.0) return rects;
    const glm::mat4 viewProjection = camera->projectionMatrix(viewport.x / viewport.y) * camera->viewMatrix();
    const double start = follower->position();
    // The path's own answer, not the follower's: the follower keeps a cache
    // of its last question, which the game's own steps should find as they left it.
    auto at = [&](float meters) { return path->offsetPosition(std::min(1.0, start + meters / length), follower->motionOffset); };
    std::vector<glm::vec3> corners;
    for (float from = 0.0f; from < kAheadMeters; from += kStretchMeters) {
        const glm::vec3 a = at(from);
        const glm::vec3 b = at(from + kStretchMeters);
        glm::vec3 along = b - a;
        along.y = 0.0f;
        if (glm::length(along) < 1e-4f) break;  // the course has ended
        const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), along)) * kHalfWidth;
        corners.clear();
        for (const glm::vec3& point : {a, b})
            for (const float across : {-1.0f, 1.0f})
                for (const float up : {0.0f, kObstacleHeight}) corners.push_back(point + across * side + glm::vec3(0, up, 0));
        HudRect rect;
        if (screenBox(viewProjection, corners, viewport, rect)) rects.push_back(rect);
    }
    return rects;
}

}  // namespace race_web
