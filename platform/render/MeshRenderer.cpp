#include "platform/render/MeshRenderer.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/MaterialLibrary.h"

namespace engine {

void MeshRenderer::onCreate() { resolve(); }

std::optional<FieldError> MeshRenderer::validate() const {
    const MaterialLibrary* library = world().service<MaterialLibrary>();
    if (library == nullptr || materialName.empty() || library->contains(materialName))
        return std::nullopt;
    return FieldError{"material", "no material named \"" + materialName + "\" in the material library"};
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() {
    resolve();
    return shared_;
}

Material& MeshRenderer::material() {
    resolve();
    if (instance_) return *instance_;
    instance_ = shared_ ? shared_->clone(shared_->name() + " (Instance)")
                        : std::make_shared<Material>(object().name() + " (Instance)");
    return *instance_;
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
    instance_.reset();
    materialName = shared_ ? shared_->name() : std::string();
    resolvedName_ = materialName;
}

const Material* MeshRenderer::drawnMaterial() {
    resolve();
    return instance_ ? instance_.get() : shared_.get();
}

// Takes the named material from the library, again only when the name has
// changed. Without a library (tests, tools) the renderer keeps a material of
// its own under that name; a name the library lacks only reaches here from
// code, as scene files are validated.
void MeshRenderer::resolve() {
    if (resolvedName_ == materialName) return;
    resolvedName_ = materialName;
    shared_.reset();
    instance_.reset();
    if (materialName.empty()) return;
    MaterialLibrary* library = world().service<MaterialLibrary>();
    if (library != nullptr) shared_ = library->find(materialName);
    if (shared_) return;
    if (library != nullptr)
        Log::error("MeshRenderer on \"" + object().path() + "\": no material named \"" + materialName +
                   "\" in the material library; it draws a default one");
    shared_ = std::make_shared<Material>(materialName);
}

}  // namespace engine
