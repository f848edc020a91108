#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/editor/SceneWriter.h"

namespace engine {

class Object;
class TypeRegistry;
class World;
class JsonForm;

/// One scene or prefab file opened in editing mode: the game is not
/// running, behaviours get their creation, before-first-frame, field-edit,
/// preview and destruction calls, and authoring commands run on named
/// objects. Every command is followed by a redraw of the previews, as an
/// authoring tool's scene view redraws between the designer's actions.
class EditSession {
public:
    explicit EditSession(const TypeRegistry& registry);
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    /// Called with the editing world before a file is opened: the place to
    /// give it the platform services its behaviours ask for.
    void setWorldSetUp(std::function<void(World&)> setUp) { setUp_ = std::move(setUp); }

    /// Opens a scene file ({"objects": [...]}) or a prefab file (one object).
    /// Prefab instances are read from prefabFolder. Returns an error message.
    [[nodiscard]] std::optional<std::string> open(const std::string& file, const std::string& prefabFolder);

    /// Runs one command on the object at objectPath ("a/b/c" from the roots):
    ///   Operation              a registered operation without argument
    ///                          (AddNode, RecalculatePath, MTSP, ...)
    ///   Class.field=VALUE      a field edit with the behaviour's field-edit
    ///                          call; VALUE is JSON, or else taken as text;
    ///                          references are object paths, from the roots
    ///                          or relative to the object ("../NodeParent")
    ///   Class.field/i/key=VALUE  the same for a part of a field (JSON pointer)
    ///   position=X,Y,Z         world position; rotation=X,Y,Z world Euler degrees
    ///   create=NAME            a new empty child object
    /// Returns an error message; a refused command changes nothing.
    [[nodiscard]] std::optional<std::string> run(const std::string& objectPath, const std::string& command);

    /// The time step behaviours see while editing (0 unless set): a following
    /// stepped by hand moves by speed times this per step.
    void setTimeStep(float seconds);

    /// The edited document, or an error when the edit cannot be saved: the
    /// scene loader's message when it would refuse the document.
    [[nodiscard]] std::optional<std::string> write(Json& out) const;
    /// Writes the edited document to a file.
    [[nodiscard]] std::optional<std::string> save(const std::string& file) const;

    /// Paths of the objects made by the last command.
    [[nodiscard]] const std::vector<std::string>& madeByLastCommand() const noexcept { return made_; }

    [[nodiscard]] World& world() noexcept { return *world_; }
    /// The object at a path of names from the roots (inactive ones too), or nullptr.
    [[nodiscard]] Object* find(const std::string& path) const;

private:
    std::optional<std::string> callOperation(Object& target, const std::string& name);
    std::optional<std::string> editField(Object& target, const std::string& key, const std::string& value);
    std::optional<std::string> setTransform(Object& target, const std::string& key, const std::string& value);
    void refresh();
    [[nodiscard]] std::optional<std::string> loaderRefusal(const Json& document) const;

    const TypeRegistry& registry_;
    std::function<void(World&)> setUp_;
    std::unique_ptr<World> world_;
    SceneWriter writer_;
    std::set<const void*> known_;  // liveness of every object seen so far
    std::vector<std::string> made_;
    float timeStep_ = 0.0f;
    std::string file_;
    std::string prefabFolder_;
    std::unique_ptr<JsonForm> form_;  // how the file was written, to write it back in its own form
};

}  // namespace engine
