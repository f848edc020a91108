/*
 * Takes UI components through the real loading path: a JSON scene is written to disk and opened by
 * the world, then its widgets are exercised or the load error is read. Each test supplies only one
 * component's JSON, which a helper sets into a fixed object tree. Button operations land on a
 * recording component in the same scene, so its list shows which calls arrived, in what order and
 * with which arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/OperationBinding.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiTypes.h"

namespace engine {
namespace {

/// Stands in for the game's manager: records the operations buttons call.
class Receiver : public Component {
public:
    void StartGame() { calls.push_back("StartGame"); }
    void Share(const std::string& text) { calls.push_back("Share:" + text); }
    // Records the name of the object passed in, so a test can tell which object a path in the
    // binding led to.
    void Focus(Object& target) { calls.push_back("Focus:" + target.name()); }
    std::vector<std::string> calls;
};

/// A HUD scene written to a temporary folder and opened by the world.
class UiSceneTest : public ::testing::Test {
protected:
    // The types go into the registry before a test opens a scene, because the scene text refers to
    // them by name.
    UiSceneTest() : world(registry) {
        registerUiTypes(registry);
        registry.add<Receiver>("Receiver")
            .operation("StartGame", &Receiver::StartGame)
            .operation("Share", &Receiver::Share)
            .operation("Focus", &Receiver::Focus);
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("ui-scenes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~UiSceneTest() override {
        // With an error code remove_all reports failure instead of throwing; an exception leaving
        // a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    /// Opens a scene with a manager "game" and the given component on "hud/menu/widget".
    std::optional<std::string> open(const std::string& component) {
        // The component text is spliced in as it stands, so it must be valid JSON for an element
        // of the "components" array.
        const std::string text = R"({"name": "Hud", "objects": [
            {"name": "game", "components": [{"type": "Receiver"}]},
            {"name": "hud", "components": [{"type": "Canvas"}], "children": [
                {"name": "menu", "children": [{"name": "widget", "components": [)" +
                                 component + "]}]}]}]}";
        const auto path = (folder / "hud.json").string();
        // The stream is a temporary, destroyed at the end of this statement; that flushes and
        // closes the file before the world reads it.
        std::ofstream(path) << text;
        return world.openSceneFile(path);
    }
    // Needs an open scene with an active "game" object, since neither lookup is checked for null.
    const std::vector<std::string>& calls() const {
        return world.find("game")->getComponent<Receiver>()->calls;
    }

    // Declared before the world, which is constructed from it and so must also be destroyed first.
    TypeRegistry registry;
    World world;
    std::filesystem::path folder;
};

TEST_F(UiSceneTest, ButtonCallsItsBindingsWithTheirArguments) {
    const auto error = open(R"({"type": "Button", "onClick": [
        {"target": "game", "operation": "StartGame"},
        {"target": "game", "operation": "Share", "string": "Race 3"},
        {"target": "game", "operation": "Focus", "object": ".."}]})");
    ASSERT_FALSE(error) << *error;
    Object* widget = world.find("hud/menu/widget");
    auto* button = widget->getComponent<Button>();

    EXPECT_TRUE(button->click());
    // The object path ".." starts at the button's own object, "hud/menu/widget", and so gives
    // "menu".
    EXPECT_EQ(calls(), (std::vector<std::string>{"StartGame", "Share:Race 3", "Focus:menu"}));
    const auto before = calls().size();

    // Each block switches off one condition and restores it before the next, so a refused click
    // has a single cause. The call count must stay at 3 throughout.
    button->interactable = false;
    EXPECT_FALSE(button->click());
    button->interactable = true;
    world.find("hud/menu")->setActive(false);
    EXPECT_FALSE(button->click());
    // The menu is inactive here and world.find sees active objects only, so it is reached through
    // the widget's parent.
    widget->parent()->setActive(true);
    button->setEnabled(false);
    EXPECT_FALSE(button->click());
    EXPECT_EQ(calls().size(), before);
}

TEST_F(UiSceneTest, BindingToAGoneTargetReachesNothing) {
    ASSERT_FALSE(open(R"({"type": "Text", "text": "Race 3"})"));
    Object& manager = *world.find("game");
    // The binding holds a Ref, not a bare pointer, which lets it outlive its target: invoke gives
    // 1 while the manager exists and 0 afterwards.
    OperationBinding binding{Ref<Object>(&manager), "Share", OperationArg::string("x")};
    EXPECT_EQ(binding.invoke(), 1);
    // From here the manager reference dangles, and calls() would find no "game" object.
    world.destroyImmediate(manager);
    EXPECT_EQ(binding.invoke(), 0);
}

TEST_F(UiSceneTest, SliderValueFromTheFileReadsInRange) {
    ASSERT_FALSE(open(R"({"type": "Slider", "minValue": 10, "maxValue": 100, "value": 140})"));
    EXPECT_EQ(world.find("hud/menu/widget")->getComponent<Slider>()->value(), 100.0f);
    // No value is given, so the slider reads 10, the bottom of its range. The lookup must reach
    // the newly opened widget, not the earlier one that read 100.
    ASSERT_FALSE(open(R"({"type": "Slider", "minValue": 10, "maxValue": 100, "wholeNumbers": true})"));
    EXPECT_EQ(world.find("hud/menu/widget")->getComponent<Slider>()->value(), 10.0f);
}

TEST_F(UiSceneTest, BadWidgetFieldsRefuseTheFile) {
    struct Case {
        const char* component;
        const char* message;  // part of the refusal
    };
    const Case cases[] = {
        {R"({"type": "Button", "onClick": [{"target": "game", "operation": "StartGaem"}]})",
         R"(object "game" has no component with operation "StartGaem")"},
        {R"({"type": "Button", "onClick": [{"target": "game", "operation": "Share"}]})",
         R"(operation "Share" on object "game" takes a string ("string"), the binding gives no argument)"},
        {R"({"type": "Button", "onClick": [{"target": "nowhere", "operation": "StartGame"}]})",
         R"(no object at path "nowhere")"},
        {R"({"type": "Button", "onClick": [{"target": "game", "operation": "StartGame", "arg": 1}]})",
         R"(element 0: unknown key "arg")"},
        {R"({"type": "Button", "onClick": [{"target": "game"}]})", R"(needs an "operation" name)"},
        {R"({"type": "Slider", "minValue": 0, "maxValue": 0})",
         R"(field "maxValue": must be greater than minValue)"},
        {R"({"type": "Slider", "minValue": 0.2, "maxValue": 0.8, "wholeNumbers": true})",
         R"(field "wholeNumbers": no whole number lies between)"},
        {R"({"type": "InputField", "text": "Bell\u0007"})", R"(field "text")"},
        {R"({"type": "Text", "alignment": "Middle"})", R"(expected one of TopLeft)"},
    };
    for (const Case& c : cases) {
        const auto error = open(c.component);
        // Stops the test if a file is accepted, because the lines below dereference the error.
        ASSERT_TRUE(error) << c.component;
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
        // Whatever the fault, the message must also give the path of the object that holds the
        // component.
        EXPECT_NE(error->find("hud/menu/widget"), std::string::npos) << *error;
    }
}

}  // namespace
}  // namespace engine
