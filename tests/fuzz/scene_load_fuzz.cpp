// The scene loader on any text: a scene is built or refused with one short
// message, and the race level check runs on every scene that builds.

#include "FuzzCheck.h"
#include "apps/sim/session/GameTypes.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "race/RaceLevelCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::TypeRegistry* registry = [] {
        auto* r = new engine::TypeRegistry;
        race_app::registerGameTypes(*r);
        return r;
    }();
    static engine::World world(*registry);

    engine::SceneLoader loader(world, RACE_SOURCE_DIR "/levels/prefabs");
    engine::LoadedScene scene;
    if (auto error = loader.loadText(std::string(fuzz::asText(data, size)), "fuzz.json", scene)) {
        fuzz::checkMessage(*error);
        FUZZ_CHECK(scene.objects.empty() && scene.roots.empty());
        return 0;
    }
    FUZZ_CHECK(scene.roots.size() <= scene.objects.size());
    for (const std::string& fault : race::checkRaceLevel(scene, "fuzz.json")) fuzz::checkMessage(fault);
    return 0;
}
