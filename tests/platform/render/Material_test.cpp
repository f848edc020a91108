/*
 * Checks how materials travel from JSON text into a MaterialLibrary and from there, by name, to
 * the MeshRenderers that draw them. Renderers with the same material name share one library object
 * until material() gives one of them its own copy, and the tests follow which object each renderer
 * draws after such changes. The fixture ties registry, library and world together, while the
 * MaterialLibraryFile tests use a library alone. Loading reports failure through an optional error
 * text, and the tests rely on a refused load leaving the library as it was.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/TestBehaviours.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"

namespace engine::test {
namespace {

// Belt leaves out its colour so that the default can be checked. Ground comes first here although
// names() is expected to list Belt first.
constexpr const char* kMaterials = R"({"materials": [
    {"name": "Ground", "shader": "FlatGradient", "color": [1, 1, 1, 1],
     "colors": {"_TopColor": [1, 0, 0, 1], "_BottomColor": [0, 0, 1, 1]},
     "floats": {"_Glossiness": 0.25}},
    {"name": "Belt", "texture": "belt", "offset": [0.5, 0]}]})";

const glm::vec4 kGreen{0, 1, 0, 1};

class MaterialsTest : public ::testing::Test {
protected:
    MaterialsTest() : world(registry) {
        registerRenderTypes(registry);
        // An empty optional means success, and *error is evaluated only when the check fails and
        // there is a message. EXPECT is needed because the ASSERT macros return from the function,
        // which a constructor does not allow.
        const auto error = library.loadText(kMaterials, "materials.json");
        EXPECT_FALSE(error) << *error;
        world.setService<MaterialLibrary>(&library);
    }

    // The name is set after the component has been added, so the renderer has to look the material
    // up later, when a test asks for it.
    MeshRenderer& renderer(const std::string& name, const std::string& material) {
        auto& r = world.createObject(name).addComponent<MeshRenderer>();
        r.materialName = material;
        return r;
    }

    // Hands the error back instead of checking it, because the tests need both accepted and
    // refused scenes.
    std::optional<std::string> open(const std::string& json) {
        return world.openSceneFile(files.write("scene.json", json));
    }

    // Members are built in this order and destroyed in reverse: registry exists before world is
    // constructed from it, and library outlives world, which is given a pointer to it.
    TypeRegistry registry;
    MaterialLibrary library;
    World world;
    SceneFiles files;
};

TEST_F(MaterialsTest, LibraryReadsEveryProperty) {
    const auto ground = library.find("Ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->shader(), "FlatGradient");
    EXPECT_EQ(ground->getColor("_TopColor"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(ground->getColor("_BottomColor"), glm::vec4(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(ground->getFloat("_Glossiness"), 0.25f);
    EXPECT_FALSE(ground->hasColor("_MiddleColor"));
    const auto belt = library.find("Belt");
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(belt->texture(), "belt");
    EXPECT_EQ(belt->textureOffset(), glm::vec2(0.5f, 0.0f));
    EXPECT_EQ(belt->color(), glm::vec4(1.0f));  // white unless set
}

TEST_F(MaterialsTest, MainColourIsAlsoTheColorProperty) {
    Material material("M");
    material.setColor("_Color", kGreen);
    EXPECT_EQ(material.color(), kGreen);
    EXPECT_EQ(material.getColor("_Color"), kGreen);
    // The "_Color" value goes into the main colour and not into the map of named colours, so there
    // is no second copy that could disagree with color().
    EXPECT_TRUE(material.colors().empty());
}

TEST_F(MaterialsTest, OwnInstanceIsClonedOnceAndRecoloursOnlyItsObject) {
    MeshRenderer& a = renderer("a", "Ground");
    MeshRenderer& b = renderer("b", "Ground");
    const auto shared = library.find("Ground");
    ASSERT_EQ(a.sharedMaterial(), shared);

    Material& instance = a.material();
    EXPECT_EQ(&a.material(), &instance);  // cloned once only
    // Addresses are compared, not contents: the instance has the same values as the asset at this
    // point but must be a separate object.
    EXPECT_NE(&instance, shared.get());
    EXPECT_EQ(instance.getColor("_TopColor"), glm::vec4(1, 0, 0, 1));  // a full copy

    instance.setColor("_TopColor", kGreen);
    EXPECT_EQ(a.drawnMaterial()->getColor("_TopColor"), kGreen);
    EXPECT_EQ(shared->getColor("_TopColor"), glm::vec4(1, 0, 0, 1));
    // The second renderer still draws the red asset, which shows that the change stayed inside the
    // first one's copy.
    EXPECT_EQ(b.drawnMaterial()->getColor("_TopColor"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(a.sharedMaterial(), shared);  // the asset, not the instance
    EXPECT_FALSE(b.hasInstance());
}

TEST_F(MaterialsTest, RecolouringTheSharedMaterialRecoloursEveryUserWithoutAnInstance) {
    MeshRenderer& a = renderer("a", "Ground");
    MeshRenderer& b = renderer("b", "Ground");
    MeshRenderer& c = renderer("c", "Ground");
    // Called only for its side effect. The copy must be taken before the shared colour changes,
    // since c is expected to keep the old blue.
    c.material();  // c has its own from here on
    b.sharedMaterial()->setColor("_BottomColor", kGreen);
    EXPECT_EQ(a.drawnMaterial()->getColor("_BottomColor"), kGreen);
    EXPECT_EQ(b.drawnMaterial()->getColor("_BottomColor"), kGreen);
    EXPECT_EQ(c.drawnMaterial()->getColor("_BottomColor"), glm::vec4(0, 0, 1, 1));
}

TEST_F(MaterialsTest, SettingASharedMaterialDropsTheInstance) {
    MeshRenderer& a = renderer("a", "Ground");
    a.material().setColor(kGreen);
    // Replaces both the shared material and the green instance. materialName has to follow, or the
    // name would no longer match what is drawn.
    a.setSharedMaterial(library.find("Belt"));
    EXPECT_FALSE(a.hasInstance());
    EXPECT_EQ(a.materialName, "Belt");
    EXPECT_EQ(a.drawnMaterial(), library.find("Belt").get());
}

TEST_F(MaterialsTest, SceneRendererSharesTheLibraryMaterialAndUnknownNamesAreRefused) {
    ASSERT_FALSE(open(R"({"objects": [{"name": "floor", "components": [
        {"type": "MeshRenderer", "mesh": "Plane", "material": "Ground"}]}]})"));
    MeshRenderer* floor = world.find("floor")->getComponent<MeshRenderer>();
    EXPECT_EQ(floor->mesh, MeshPrimitive::Plane);
    // Pointers are compared, so a scene renderer must refer to the library's own object and not to
    // an equal copy.
    EXPECT_EQ(floor->sharedMaterial(), library.find("Ground"));

    // This name is not in the library. The message must give the object, the field and the quoted
    // value, so that the wrong entry can be found in a large scene.
    const auto error = open(R"({"objects": [{"name": "wall", "components": [
        {"type": "MeshRenderer", "material": "Groundd"}]}]})");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("wall"), std::string::npos) << *error;
    EXPECT_NE(error->find("material"), std::string::npos) << *error;
    EXPECT_NE(error->find("\"Groundd\""), std::string::npos) << *error;
}

TEST_F(MaterialsTest, UnknownNameFromCodeFallsBackToAMaterialOfItsOwnWithALogLine) {
    // The capture must exist before the first drawnMaterial() call, which is where the missing
    // name is noticed.
    LogCapture log;
    MeshRenderer& a = renderer("a", "Missing");
    ASSERT_NE(a.drawnMaterial(), nullptr);
    EXPECT_EQ(a.drawnMaterial()->name(), "Missing");
    EXPECT_FALSE(library.contains("Missing"));
    // drawnMaterial() was called twice, so a single line shows that the fallback is kept and the
    // lookup is not reported again.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(MaterialLibraryFile, BadFilesAreRefusedWholeWithTheKeyNamed) {
    // Each expected text is only a fragment of the message, enough to pin down the entry index,
    // material name or key that was refused.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"({"materials": [)", "not valid JSON"},
        {R"([])", "\"materials\" array"},
        {R"({"materials": {}})", "\"materials\": expected an array"},
        {R"({"materials": [5]})", "material 0: expected an object"},
        {R"({"materials": [{"color": [1, 1, 1, 1]}]})", "material 0: needs a \"name\""},
        {R"({"materials": [{"name": "A", "color": [1, 1, 1]}]})", "(\"A\"): \"color\": expected an array of 4"},
        {R"({"materials": [{"name": "A", "colors": {"_TopColor": "red"}}]})", "\"colors\" \"_TopColor\""},
        {R"({"materials": [{"name": "A", "colors": [1]}]})", "\"colors\": expected an object"},
        {R"({"materials": [{"name": "A", "floats": {"_G": "x"}}]})", "\"floats\" \"_G\""},
        {R"({"materials": [{"name": "A", "offset": [0]}]})", "\"offset\": expected an array of 2"},
        {R"({"materials": [{"name": "A", "texture": 3}]})", "\"texture\": expected a string"},
        {R"({"materials": [{"name": "A", "colour": [1, 1, 1, 1]}]})", "unknown key \"colour\""},
        {R"({"materials": [{"name": "New"}, {"name": "New"}]})", "material 1 (\"New\"): a material of this name"},
        {R"({"materials": [{"name": "Old"}]})", "material 0 (\"Old\"): a material of this name"},
    };
    for (const auto& c : cases) {
        MaterialLibrary library;
        // Seeding the library with "Old" serves two checks: the last case must collide with a
        // material that is already there, and after each failure "Old" must be the only name left.
        ASSERT_TRUE(library.add(std::make_shared<Material>("Old")));
        const auto error = library.loadText(c.text, "mats.json");
        ASSERT_TRUE(error) << c.text;
        // rfind with start position 0 can match only at the beginning, so this tests that the
        // message starts with the source name.
        EXPECT_EQ(error->rfind("mats.json: ", 0), 0u) << *error;
        EXPECT_NE(error->find(c.expected), std::string::npos) << *error;
        // In the case with "New" twice, the first entry is valid by itself. It must still be
        // absent here, so entries cannot be added one by one while later ones are unchecked.
        EXPECT_EQ(library.names(), std::vector<std::string>{"Old"}) << c.text;
    }
    MaterialLibrary library;
    const auto missing = library.loadFile("/nonexistent/materials.json");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("/nonexistent/materials.json"), std::string::npos);
}

TEST(MaterialLibraryFile, FileIsReadAndGetOrCreateMakesMissingOnesOnce) {
    SceneFiles files;
    MaterialLibrary library;
    const auto error = library.loadFile(files.write("materials.json", kMaterials));
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(library.names(), (std::vector<std::string>{"Belt", "Ground"}));
    const auto made = library.getOrCreate("Laser");
    // The second call must return the same object. A fresh material each time would leave users of
    // one name with different instances.
    EXPECT_EQ(library.getOrCreate("Laser"), made);
    EXPECT_EQ(library.getOrCreate("Ground"), library.find("Ground"));
    // The two loaded materials plus "Laser" make 3, so asking for the existing "Ground" added
    // nothing.
    EXPECT_EQ(library.size(), 3u);
}

}  // namespace
}  // namespace engine::test
