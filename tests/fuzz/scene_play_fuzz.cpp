// A scene that builds is opened in a game world and plays a few frames:
// whatever the file holds, the game logs what is wrong and goes on.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FuzzCheck.h"
#include "apps/sim/session/GameSession.h"
#include "race/gamemanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static race_app::GameSession* session = [] {
        auto* s = new race_app::GameSession({});
        if (auto error = s->loadGameData(RACE_SOURCE_DIR "/levels")) {
            std::fprintf(stderr, "%s\n", error->c_str());
            std::abort();
        }
        return s;
    }();
    static const std::string file =
        (std::filesystem::temp_directory_path() / ("race-fuzz-scene-" + std::to_string(getpid()) + ".json"))
            .string();
    static const struct RemoveAtExit {
        ~RemoveAtExit() { std::remove(file.c_str()); }
    } removeAtExit;

    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    race::gamemanager::resetRoundState();
    engine::SceneCatalog catalog;
    catalog.add("Fuzz", file);
    catalog.setPrefabFolder(RACE_SOURCE_DIR "/levels/prefabs");
    engine::World& world = session->world();
    world.setCatalog(catalog);
    if (auto error = world.openScene(0)) {
        fuzz::checkMessage(*error);
        return 0;
    }
    for (int frame = 0; frame < 20; ++frame) world.step(1.0f / 60.0f);
    return 0;
}
