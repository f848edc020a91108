/*
 * Runs one editing session from a list of command-line words: the words are parsed, the document
 * is opened, the commands run in the order given, the preview is printed and the result is saved.
 * Parsing ends before the session exists, so a bad argument costs nothing but the usage text.
 * Saving is the last step that can fail, and each earlier failure returns before it. While the
 * session lives, log lines are routed to the caller's streams through a sink that has to be
 * detached on the way out.
 */
#include "platform/editor/EditTool.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <utility>

#include "platform/core/DebugDraw.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/World.h"
#include "platform/editor/EditSession.h"

namespace engine {

namespace {

constexpr int kOk = 0;
constexpr int kBadInput = 2;

const char* const kUsage =
    "usage: edit FILE [--out FILE] [--prefabs DIR] [--dt SECONDS] [--draw]\n"
    "            [--object PATH COMMAND...]...\n"
    "  COMMAND: Operation | Class.field=VALUE | Class.field/i/key=VALUE |\n"
    "           position=X,Y,Z | rotation=X,Y,Z | create=NAME\n";

struct EditArgs {
    std::string file;
    std::string out;
    std::string prefabs;
    float dt = 0.0f;
    bool draw = false;
    std::vector<std::pair<std::string, std::string>> commands;  // object path, command
};

// An --object stays in force until the next one: "--object A x y --object B z" yields (A,x),
// (A,y), (B,z). Options may stand between commands, and a repeated option overwrites its earlier
// value. The first bare word becomes the file, even after an --object. On failure the result is
// empty and `error` holds the reason.
std::optional<EditArgs> parse(const std::vector<std::string>& args, std::string& error) {
    EditArgs parsed;
    std::optional<std::string> object;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Takes the next word whatever it looks like, so a value may itself start with "--".
        // Moving `i` on makes the loop skip that word, while `word` still refers to the option.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = "option " + word + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (word == "--draw") {
            parsed.draw = true;
        } else if (word == "--out" || word == "--prefabs" || word == "--object" || word == "--dt") {
            const auto v = value();
            if (!v) return std::nullopt;
            if (word == "--out") parsed.out = *v;
            if (word == "--prefabs") parsed.prefabs = *v;
            if (word == "--object") object = *v;
            if (word == "--dt") {
                char* end = nullptr;
                errno = 0;
                const float dt = std::strtof(v->c_str(), &end);
                // An empty value needs its own test, because strtof then leaves `end` on the
                // terminating zero as if all had been read. "0.5s" stops at the "s" and is
                // refused, errno catches numbers out of float range, and isfinite catches "nan"
                // and "inf".
                if (v->empty() || *end != '\0' || errno != 0 || !std::isfinite(dt) || dt < 0.0f || dt > 1.0f) {
                    error = "--dt takes seconds from 0 to 1, got \"" + *v + "\"";
                    return std::nullopt;
                }
                parsed.dt = dt;
            }
        } else if (word.starts_with("--")) {
            error = "unknown option " + word;
            return std::nullopt;
        } else if (parsed.file.empty()) {
            parsed.file = word;
        } else if (!object) {
            error = "give --object PATH before the command \"" + word + "\"";
            return std::nullopt;
        } else {
            parsed.commands.emplace_back(*object, word);
        }
    }
    if (parsed.file.empty()) {
        error = "edit takes a scene or prefab file";
        return std::nullopt;
    }
    return parsed;
}

/// Prefab instances of a scene live in "prefabs" beside it; a prefab's own
/// instances live beside the prefab.
std::string defaultPrefabFolder(const std::string& file) {
    const std::string folder = folderOf(file);
    std::string ignored;
    const auto document = parseJson(readTextFile(file).value_or(""), ignored);
    // The key "objects" is what tells a scene from a prefab. Text that does not parse is handled
    // like a scene and its parse error is dropped here.
    if (document && document->is_object() && !document->contains("objects")) return folder;
    return joinPath(folder, "prefabs");
}

void printVector(std::ostream& out, glm::vec3 v) { out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

void printColor(std::ostream& out, glm::vec4 c) {
    out << "(" << c.x << ", " << c.y << ", " << c.z << ", " << c.w << ")";
}

void printPreview(std::ostream& out, const DebugDraw& draw, bool everything) {
    out << "preview: " << draw.lines().size() << " lines, " << draw.cubes().size() << " cubes\n";
    if (!everything) return;
    for (const auto& line : draw.lines()) {
        out << "line ";
        printVector(out, line.from);
        out << " to ";
        printVector(out, line.to);
        out << " colour ";
        printColor(out, line.color);
        out << "\n";
    }
    for (const auto& cube : draw.cubes()) {
        out << (cube.wire ? "wire cube " : "cube ");
        printVector(out, cube.center);
        out << " size ";
        printVector(out, cube.size);
        out << " colour ";
        printColor(out, cube.color);
        out << "\n";
    }
}

}  // namespace

int runEditTool(const std::vector<std::string>& args, const TypeRegistry& registry, std::ostream& out,
                std::ostream& err, const std::function<void(World&)>& setUp) {
    std::string error;
    const auto parsed = parse(args, error);
    if (!parsed) {
        err << "edit: " << error << "\n" << kUsage;
        return kBadInput;
    }
    // The sink captures both streams by reference, so it must not outlive this call. Each return
    // below therefore goes through `finish`, which detaches it.
    const int sink = Log::attach([&out, &err](std::string_view line, bool isError) {
        (isError ? err : out) << line << "\n";
    });
    auto finish = [&](int code) {
        Log::detach(sink);
        return code;
    };

    EditSession session(registry);
    // The time step and the set-up are handed over before open(), so they are in place when the
    // session starts on the file.
    session.setTimeStep(parsed->dt);
    if (setUp) session.setWorldSetUp(setUp);
    const std::string prefabs = parsed->prefabs.empty() ? defaultPrefabFolder(parsed->file) : parsed->prefabs;
    if (auto openError = session.open(parsed->file, prefabs)) {
        err << "edit: " << *openError << "\n";
        return finish(kBadInput);
    }
    for (const auto& [object, command] : parsed->commands) {
        if (auto commandError = session.run(object, command)) {
            err << "edit: " << object << " " << command << ": " << *commandError << "\n";
            return finish(kBadInput);
        }
        for (const std::string& made : session.madeByLastCommand()) out << "made " << made << "\n";
    }
    printPreview(out, session.world().debugDraw(), parsed->draw);
    // Without --out the input file itself is the target.
    const std::string target = parsed->out.empty() ? parsed->file : parsed->out;
    if (auto saveError = session.save(target)) {
        err << "edit: " << *saveError << "\n";
        return finish(kBadInput);
    }
    out << "wrote " << target << "\n";
    return finish(kOk);
}

}  // namespace engine
