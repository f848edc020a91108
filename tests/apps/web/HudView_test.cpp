/*
 * Builds a small world of widgets, lets HudView sync it to a recording sink, and compares what the
 * sink was told with what the world holds. Data goes out through sync, which calls apply and
 * remove on the sink; input comes back through click and typed, which take an element id and act
 * on the component behind it. Ids are learnt from the sink, so a test syncs once before it sends
 * input. Clearing the recorded calls before another sync leaves just the differences that sync
 * sent.
 */
#include "apps/web/HudView.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTypes.h"

namespace race_web {
namespace {

/// Keeps what a page would show, and every call, in order.
class RecordingSink final : public HudSink {
public:
    struct Call {
        int id;
        unsigned changes;  ///< 0 for a removal
    };
    // A new element can only be nested in one the page already has, so on creation the parent must
    // have arrived earlier. Id 0 and nodes whose parent is 0 are exempt.
    void apply(int id, const HudNode& node, unsigned changes) override {
        if (changes & hud_change::kCreated) EXPECT_TRUE(id == 0 || node.parent == 0 || shown.count(node.parent))
            << node.path << " came before its parent";
        // The whole node is stored whatever the change bits say, so this map holds the latest
        // state while the call list tells which parts were reported as changed.
        shown[id] = node;
        calls.push_back({id, changes});
    }
    void remove(int id) override {
        shown.erase(id);
        calls.push_back({id, 0});
    }
    // Searches by path and returns a reference into the map, which follows later updates of that
    // id and is valid until the id is removed. A miss records a test failure and returns a static
    // empty node, so the caller can carry on without a dangling reference.
    [[nodiscard]] const HudNode& byPath(const std::string& path) const {
        for (const auto& [id, node] : shown)
            if (node.path == path) return node;
        ADD_FAILURE() << "no element for " << path;
        static const HudNode none;
        return none;
    }
    // Returns 0 when nothing has the path, without failing the test; callers that need the element
    // must check for that.
    [[nodiscard]] int idOf(const std::string& path) const {
        for (const auto& [id, node] : shown)
            if (node.path == path) return id;
        return 0;
    }

    std::map<int, HudNode> shown;
    std::vector<Call> calls;
};

/// Counts clicks that reach it through a button's binding.
class ClickCounter final : public engine::Component {
public:
    int clicks = 0;
    void Hit() { ++clicks; }
};

/// A portrait HUD: a menu with a button, a name field and a label; a
/// countdown picture; three meters.
class HudViewTest : public ::testing::Test {
protected:
    HudViewTest() : world(registry) {
        engine::registerUiTypes(registry);
        // The button's binding names its operation as text, so the method has to be registered
        // under the same "Hit" that the binding uses.
        registry.add<ClickCounter>("ClickCounter").operation("Hit", &ClickCounter::Hit);
        hud.addComponent<engine::Canvas>();
        auto& frame = menu.addComponent<engine::Widget>();
        frame.size = {1080.0f, 1920.0f};
        auto& start = button.addComponent<engine::Button>();
        start.size = {520.0f, 100.0f};
        start.offset = {0.0f, 100.0f};
        // The target is the canvas object, not the button, so a click has to travel through the
        // binding to a component elsewhere.
        start.onClick.push_back({engine::Ref<engine::Object>(&hud), "Hit", {}});
        button.addComponent<engine::Text>().setText("Start");
        counter = &hud.addComponent<ClickCounter>();
        nameField = &field.addComponent<engine::InputField>();
        nameField->size = {700.0f, 120.0f};
        auto& corner = label.addComponent<engine::Text>();
        corner.anchor = corner.pivot = {1.0f, 1.0f};  // bottom right, 10 px in
        corner.offset = {-10.0f, -10.0f};
        corner.size = {200.0f, 50.0f};
        corner.setText("Race 1");
        picture.addComponent<engine::Image>().sprite = "countdown-3";
        for (engine::Object* meter : {&meterA, &meterB, &meterC}) {
            auto& slider = meter->addComponent<engine::Slider>();
            // Anchored to the middle of the parent's top edge, so the y offsets below count down
            // from the top of the screen.
            slider.anchor = {0.5f, 0.0f};
            slider.size = {900.0f, 24.0f};
            slider.setRange(0.0f, 100.0f);
        }
        // These three offsets are also the places for first, second and third rank. They are 34
        // apart, which leaves a gap of 10 between meters 24 high.
        meterA.getComponent<engine::Slider>()->offset = {0.0f, 40.0f};
        meterB.getComponent<engine::Slider>()->offset = {0.0f, 74.0f};
        meterC.getComponent<engine::Slider>()->offset = {0.0f, 108.0f};
    }

    // Declaration order matters: members are built from top to bottom, so the registry comes
    // before the world that takes it, parents before their children, and the sink before the view
    // that refers to it. The objects exist by the time the constructor body adds components.
    engine::TypeRegistry registry;
    engine::World world;
    engine::Object& hud = world.createObject("Canvas");
    engine::Object& menu = world.createObject("Menu", &hud);
    engine::Object& button = world.createObject("Start", &menu);
    engine::Object& field = world.createObject("Name", &menu);
    engine::Object& label = world.createObject("Label", &hud);
    engine::Object& picture = world.createObject("Get", &hud);
    engine::Object& meters = world.createObject("Meters", &hud);
    engine::Object& meterA = world.createObject("A", &meters);
    engine::Object& meterB = world.createObject("B", &meters);
    engine::Object& meterC = world.createObject("C", &meters);
    // Borrowed pointers to components that live on the world's objects; the constructor body fills
    // them in.
    ClickCounter* counter = nullptr;
    engine::InputField* nameField = nullptr;
    RecordingSink sink;
    HudView view{sink};
};

TEST_F(HudViewTest, ShowsEveryWidgetOnceThenOnlyWhatChanged) {
    view.sync(world, {540.0f, 960.0f});
    // One element for each of the ten objects the fixture creates. Start carries both a Button and
    // a Text but still counts once, with the text as the button's caption.
    EXPECT_EQ(sink.shown.size(), 10u);
    const HudNode& start = sink.byPath("Canvas/Menu/Start");
    EXPECT_EQ(start.kind, HudKind::Button);
    EXPECT_EQ(start.text, "Start");
    EXPECT_EQ(sink.byPath("Canvas/Menu/Name").kind, HudKind::Input);
    EXPECT_EQ(sink.byPath("Canvas/Meters/A").kind, HudKind::Slider);
    EXPECT_EQ(sink.byPath("Canvas/Get").sprite, "countdown-3");
    EXPECT_EQ(sink.byPath("Canvas/Menu/Start").parent, sink.idOf("Canvas/Menu"));

    sink.calls.clear();
    view.sync(world, {540.0f, 960.0f});
    EXPECT_TRUE(sink.calls.empty()) << "an unchanged HUD sends nothing";

    label.getComponent<engine::Text>()->setText("Race 2");
    menu.setActive(false);
    meterB.getComponent<engine::Slider>()->setValue(25.0f);
    view.sync(world, {540.0f, 960.0f});
    // Hiding the menu is one call, not three: its button and name field sit inside it and get no
    // call of their own.
    ASSERT_EQ(sink.calls.size(), 3u);
    std::map<int, unsigned> changes;
    // The masks are compared for equality below, so an extra bit fails the test, and so does a
    // missing id, which reads as 0.
    for (const auto& call : sink.calls) changes[call.id] = call.changes;
    EXPECT_EQ(changes[sink.idOf("Canvas/Label")], hud_change::kText);
    EXPECT_EQ(changes[sink.idOf("Canvas/Menu")], hud_change::kVisible);
    EXPECT_EQ(changes[sink.idOf("Canvas/Meters/B")], hud_change::kSlider);
    EXPECT_EQ(sink.byPath("Canvas/Label").text, "Race 2");
    EXPECT_FALSE(sink.byPath("Canvas/Menu").visible);
    // The slider runs from 0 to 100, so a value of 25 is a quarter of the way.
    EXPECT_FLOAT_EQ(sink.byPath("Canvas/Meters/B").fraction, 0.25f);
}

TEST_F(HudViewTest, FitsTheCanvasToPortraitAndLandscapeScreens) {
    struct Case {
        glm::vec2 viewport;
        float scale;
    };
    // The scale is the smaller of width / 1080 and height / 1920. For 1280 by 720 these are about
    // 1.185 and 0.375, so height decides; for 390 by 844 they are about 0.361 and 0.44, so width
    // does.
    for (const Case& c : {Case{{540.0f, 960.0f}, 0.5f}, Case{{1280.0f, 720.0f}, 0.375f}, Case{{390.0f, 844.0f}, 390.0f / 1080.0f}}) {
        SCOPED_TRACE(c.viewport.x);
        view.sync(world, c.viewport);
        EXPECT_FLOAT_EQ(view.scale(), c.scale);
        // A corner anchor keeps to the screen's corner in either orientation.
        const HudRect corner = sink.byPath("Canvas/Label").rect;
        // At 540 by 960 the authored 10 becomes 5, which puts the label's right edge at 535.
        EXPECT_NEAR(corner.x + corner.width, c.viewport.x - 10.0f * c.scale, 1e-3f);
        EXPECT_NEAR(corner.y + corner.height, c.viewport.y - 10.0f * c.scale, 1e-3f);
        // The menu panel is centred; its button keeps its offset below the centre, scaled.
        const HudRect panel = sink.byPath("Canvas/Menu").rect;
        const HudRect start = sink.byPath("Canvas/Menu/Start").rect;
        // A child's rectangle is relative to its parent, hence the panel's origin is added.
        // Comparing centres keeps the check true for a control that is enlarged evenly to reach
        // the minimum size.
        EXPECT_NEAR(panel.x + start.x + start.width / 2, c.viewport.x / 2, 1e-3f);
        EXPECT_NEAR(panel.y + start.y + start.height / 2, c.viewport.y / 2 + 100.0f * c.scale, 1e-3f);
        // Controls never shrink below a finger's size.
        EXPECT_GE(start.height, HudView::kMinControlPixels);
        EXPECT_GE(sink.byPath("Canvas/Menu/Name").rect.height, HudView::kMinControlPixels);
    }
}

TEST_F(HudViewTest, RankedMetersTakeThePlacesAuthoredForTheirRank) {
    // Meters are 24 high and centred on their offsets: their tops are 12 above.
    MeterRanking ranking{{&meterC, &meterA, &meterB}, &meterA};
    // The viewport gives a scale of 1, so the expected numbers are the authored ones.
    view.sync(world, {1080.0f, 1920.0f}, ranking);
    // C is authored at 108 but is first in the order, so it takes the first place at 40.
    EXPECT_FLOAT_EQ(sink.byPath("Canvas/Meters/C").rect.y, 40.0f - 12.0f);
    EXPECT_FLOAT_EQ(sink.byPath("Canvas/Meters/A").rect.y, 74.0f - 12.0f);
    EXPECT_FLOAT_EQ(sink.byPath("Canvas/Meters/B").rect.y, 108.0f - 12.0f);
    EXPECT_TRUE(sink.byPath("Canvas/Meters/A").highlighted);
    EXPECT_FALSE(sink.byPath("Canvas/Meters/C").highlighted);

    // Overtaking moves the meters, and only their places change.
    sink.calls.clear();
    ranking.order = {&meterA, &meterC, &meterB};
    view.sync(world, {1080.0f, 1920.0f}, ranking);
    EXPECT_FLOAT_EQ(sink.byPath("Canvas/Meters/A").rect.y, 40.0f - 12.0f);
    EXPECT_FLOAT_EQ(sink.byPath("Canvas/Meters/C").rect.y, 74.0f - 12.0f);
    // A and C swap places while B stays third, and A was already highlighted, so two calls are
    // enough.
    EXPECT_EQ(sink.calls.size(), 2u);
}

TEST_F(HudViewTest, ClicksReachTheButtonAndTypedTextGoesThroughThePolicy) {
    view.sync(world, {540.0f, 960.0f});
    EXPECT_TRUE(view.click(sink.idOf("Canvas/Menu/Start")));
    EXPECT_EQ(counter->clicks, 1);
    // A click on an element that is no button, or on an id that was never handed out, returns
    // false and runs nothing.
    EXPECT_FALSE(view.click(sink.idOf("Canvas/Label"))) << "not a button";
    EXPECT_FALSE(view.click(12345));
    // No sync follows before the click, so the refusal must come from the component's current
    // state and not from what the page was last sent.
    button.getComponent<engine::Button>()->interactable = false;
    EXPECT_FALSE(view.click(sink.idOf("Canvas/Menu/Start")));
    EXPECT_EQ(counter->clicks, 1);
    // Sends the button's new state now, so that it does not add a second call to the count after
    // the typed text.
    view.sync(world, {540.0f, 960.0f});

    const int name = sink.idOf("Canvas/Menu/Name");
    // The override and the bell are dropped first and the rest is cut to 16 characters: "Ada " is
    // 4, "Lovelace" 8 and "-the" 4. The space after \x07 also ends the escape; a hexadecimal digit
    // there would become part of it.
    view.typed(name, "Ada\u202e\x07 Lovelace-the-first");  // a bidi override and a bell, then too long
    EXPECT_EQ(nameField->getText(), "Ada Lovelace-the");
    sink.calls.clear();
    view.sync(world, {540.0f, 960.0f});
    // The page still shows the raw typing while the field holds the filtered text, so one call has
    // to put the page right.
    ASSERT_EQ(sink.calls.size(), 1u) << "the page is told the field's own text";
    EXPECT_EQ(sink.byPath("Canvas/Menu/Name").value, "Ada Lovelace-the");

    // This text passes the policy unchanged, so page and field already agree.
    view.typed(name, "Bo");
    sink.calls.clear();
    view.sync(world, {540.0f, 960.0f});
    EXPECT_TRUE(sink.calls.empty()) << "text the page already shows is not sent back";
}

TEST_F(HudViewTest, DestroyedWidgetsLeaveThePageAndNewOnesGetNewElements) {
    view.sync(world, {540.0f, 960.0f});
    const int oldMenu = sink.idOf("Canvas/Menu");
    const int oldButton = sink.idOf("Canvas/Menu/Start");
    world.destroyImmediate(menu);
    view.sync(world, {540.0f, 960.0f});
    EXPECT_EQ(sink.shown.count(oldMenu), 0u);
    EXPECT_EQ(sink.shown.count(oldButton), 0u);
    // Destroying the menu takes its button and name field along: ten elements less three.
    EXPECT_EQ(view.elementCount(), 7u);
    // A page may still send a click for an element that has just gone; the stale id must find
    // nothing.
    EXPECT_FALSE(view.click(oldButton));

    // Same name and parent, so the same path as before, yet a different object. Ids belong to
    // objects and not to paths, which keeps a late event for the old menu from reaching the new
    // one.
    engine::Object& again = world.createObject("Menu", &hud);
    again.addComponent<engine::Widget>();
    view.sync(world, {540.0f, 960.0f});
    const int newMenu = sink.idOf("Canvas/Menu");
    EXPECT_NE(newMenu, 0);
    EXPECT_NE(newMenu, oldMenu);
}

}  // namespace
}  // namespace race_web

namespace race_web {
namespace {

// A gap along one axis is enough, and touching edges count as apart. Both rectangles must be
// measured from the same origin.
bool apart(const HudRect& a, const HudRect& b) {
    return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
}

// With roles the authored offsets give way to the rule layout: the label and
// the menu's control, authored to collide in landscape, keep apart; the
// shadow goes; a label shown in place of the eliminated runner's bare name.
TEST_F(HudViewTest, RolesPlaceTheirObjectsByTheLayoutRules) {
    engine::Object& shadow = world.createObject("Shadow", &hud);
    shadow.addComponent<engine::Text>().setText("Race 1");
    engine::Object& out = world.createObject("Out", &hud);
    out.addComponent<engine::Text>().setText("Hugo");
    auto& authored = label.getComponent<engine::Text>()->offset;
    authored = {-10.0f, -10.0f};
    HudRoles roles;
    roles.level = &label;
    roles.levelShadow = &shadow;
    roles.eliminated = &out;
    roles.eliminatedLabel = "Hugo is eliminated";
    roles.panels = {&menu};
    for (const glm::vec2 viewport : {glm::vec2(844.0f, 390.0f), glm::vec2(320.0f, 480.0f)}) {
        // The roles are passed by pointer after an empty ranking; the earlier tests leave them out
        // and get the authored offsets.
        view.sync(world, viewport, {}, &roles);
        const HudNode& level = sink.byPath("Canvas/Label");
        const HudNode& start = sink.byPath("Canvas/Menu/Start");
        const HudNode& menuPanel = sink.byPath("Canvas/Menu");
        // The panel has to start at the origin for the next check to mean anything: the button's
        // rectangle is relative to the panel, the label's to the canvas, and only then do the two
        // share an origin.
        EXPECT_EQ(menuPanel.rect, (HudRect{0.0f, 0.0f, viewport.x, viewport.y}));
        EXPECT_TRUE(apart(level.rect, start.rect)) << viewport.x;
        EXPECT_GE(start.rect.width, HudView::kMinControlPixels);
        EXPECT_GE(start.rect.height, HudView::kMinControlPixels);
        for (const HudRect& r : {level.rect, start.rect}) {
            EXPECT_GE(r.x, 0.0f);
            EXPECT_LE(r.x + r.width, viewport.x);
            EXPECT_LE(r.y + r.height, viewport.y);
        }
        EXPECT_FALSE(sink.byPath("Canvas/Shadow").visible);
        EXPECT_EQ(sink.byPath("Canvas/Out").text, "Hugo is eliminated");
    }
}

}  // namespace
}  // namespace race_web
