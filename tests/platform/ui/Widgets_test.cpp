/*
 * Checks widgets built directly in a world, without a scene file: where layout places them, how a
 * slider keeps its value within its range, and which characters an input field lets through. The
 * slider and text rules are tables of inputs with expected results, so a new edge case is one more
 * row. The text policy is a static function, tested on its own first and then through the field
 * that applies it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTypes.h"

namespace engine {
namespace {

class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() : world(registry) { registerUiTypes(registry); }

    template <class T>
    T& widget(const char* name = "widget") {
        // Each call creates another object, even under the same name, so a loop gets a fresh
        // component every time. The world owns it; the reference is good only while the object
        // exists.
        return world.createObject(name).addComponent<T>();
    }

    TypeRegistry registry;
    World world;
};

TEST_F(WidgetTest, LayoutFollowsAnchorsPivotsAndTheNearestWidget) {
    Object& hud = world.createObject("hud");
    hud.addComponent<Canvas>();
    Object& panel = world.createObject("panel", &hud);
    auto& frame = panel.addComponent<Widget>();
    frame.anchor = {1.0f, 0.0f};  // top right, 20 px in from both edges
    frame.pivot = {1.0f, 0.0f};
    frame.offset = {-20.0f, 20.0f};
    frame.size = {400.0f, 200.0f};
    Object& group = world.createObject("group", &panel);  // a plain object: no rectangle of its own
    auto& label = world.createObject("label", &group).addComponent<Text>();
    label.size = {100.0f, 50.0f};

    const UiRect panelRect = frame.rect();
    // The corner is the parent's corner plus anchor times parent size plus offset, minus pivot
    // times own size. Across, on a canvas 1080 wide: 1080 - 20 - 400 = 660; down: 0 + 20 - 0 = 20.
    EXPECT_EQ(panelRect.min, glm::vec2(660.0f, 20.0f));
    EXPECT_EQ(panelRect.size, glm::vec2(400.0f, 200.0f));
    // The group has no rectangle, so the panel is the label's parent for layout: 660 + 200 - 50 =
    // 810 and 20 + 100 - 25 = 95.
    EXPECT_EQ(label.rect().min, glm::vec2(810.0f, 95.0f));  // centred in the panel
    EXPECT_EQ(label.canvas(), hud.getComponent<Canvas>());

    // Hiding an object two levels up is enough to make the label invisible.
    panel.setActive(false);
    EXPECT_FALSE(label.visible());
}

TEST_F(WidgetTest, SliderHoldsItsValueInRange) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    // Halves round up, 42.5 to 43, but the result must also be a whole number inside the range. In
    // 0.5..2.5 those are 1 and 2, so setting 2.5 gives 2 rather than 3, and 0 gives 1.
    const Case cases[] = {
        {0, 100, false, 140, 100},  {0, 100, false, -5, 0},      {0, 100, false, 42.5f, 42.5f},
        {0, 100, true, 42.5f, 43},  {0, 100, true, 42.4f, 42},   {0, 100, true, 99.7f, 100},
        {0.5f, 2.5f, true, 2.5f, 2}, {0.5f, 2.5f, true, 0.0f, 1}, {-1, 1, false, INFINITY, 1},
    };
    for (const Case& c : cases) {
        auto& slider = widget<Slider>();
        // Set before the range, so setRange has to accept the new limits with whole numbers
        // already on.
        slider.setWholeNumbers(c.whole);
        ASSERT_TRUE(slider.setRange(c.min, c.max));
        slider.setValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expected) << c.min << ".." << c.max << " whole " << c.whole
                                                     << " set " << c.set;
    }
}

TEST_F(WidgetTest, SliderRefusesEmptyRangesAndKeepsItsValue) {
    auto& slider = widget<Slider>();
    ASSERT_TRUE(slider.setRange(0, 100));
    slider.setValue(80);
    // Equal, reversed and NaN limits are all refused, and a NaN value is ignored. A refusal leaves
    // range and value as they were, hence 100 and 80 below.
    EXPECT_FALSE(slider.setRange(5, 5));
    EXPECT_FALSE(slider.setRange(10, 0));
    EXPECT_FALSE(slider.setRange(0, NAN));
    slider.setValue(NAN);
    EXPECT_EQ(slider.maxValue(), 100.0f);
    EXPECT_EQ(slider.value(), 80.0f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.8f);

    ASSERT_TRUE(slider.setRange(0, 50));  // a smaller range holds the value again
    EXPECT_EQ(slider.value(), 50.0f);
    // The range has to be in place first: the whole-number flag is refused because of these
    // limits.
    ASSERT_TRUE(slider.setRange(0.2f, 0.8f));
    slider.setWholeNumbers(true);  // no whole number between: stays fractional
    EXPECT_FALSE(slider.wholeNumbers());
}

TEST(PlayerTextPolicy, KeepsPrintableTextAndDropsTheRest) {
    struct Case {
        // A std::string rather than a char pointer, because one row contains a NUL in the middle
        // and needs its explicit length.
        std::string typed;
        int limit;
        std::string kept;
    };
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\x85b" would be read as one escape. Only the offending character goes, so the escape
    // sequence row keeps its "[1m". A limit of 0 means no limit, as the last row shows.
    const Case cases[] = {
        {"Alice", 16, "Alice"},
        {"Al\tice\r\n", 16, "Alice"},
        {std::string("a\0b", 3), 16, "ab"},
        {"\x1b[1mBold\x7F", 16, "[1mBold"},
        {"a\xC2\x85" "b", 16, "ab"},                       // C1 next-line
        {"\xE2\x80\xAE" "evil\xE2\x81\xA6", 16, "evil"},   // right-to-left override, isolate
        {"ABCDEFGHIJKLMNOPQRST", 16, "ABCDEFGHIJKLMNOP"},
        {std::string(20, '\n') + "abc", 3, "abc"},         // dropped characters do not count
        {"Zoë 🏁", 16, "Zoë 🏁"},
        {"éééééééééé", 4, "éééé"},                         // the limit counts code points, not bytes
        {"日本語の名前", 3, "日本語"},
        {"👩‍🚀", 16, "👩‍🚀"},                             // a joined emoji stays whole
        {"\xC3(", 16, "("},                                 // lead byte without its continuation
        {"ab\xE2\x82", 16, "ab"},                           // sequence cut at the end
        {"\xC0\xAFx", 16, "x"},                             // overlong '/'
        {"\xED\xA0\x80x", 16, "x"},                         // surrogate
        {"\xF4\x90\x80\x80x", 16, "x"},                     // past U+10FFFF
        {"\xFF\xFE", 16, ""},
        {"a very long name that nobody would type", 0, "a very long name that nobody would type"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputField::applyPlayerTextPolicy(c.typed, c.limit), c.kept) << c.typed;
}

TEST_F(WidgetTest, InputFieldAppliesThePolicyToEveryText) {
    auto& field = widget<InputField>();
    EXPECT_EQ(field.characterLimit(), 16);
    field.setText("Runner\n<b>Name</b> and more");
    // The newline is dropped without counting, then 6 + 3 + 4 + 3 characters fill the limit of 16,
    // which cuts the closing tag before its ">".
    EXPECT_EQ(field.getText(), "Runner<b>Name</b");  // markup is plain text to the field
    // Lowering the limit cuts the text already held, not just what is set later.
    field.setCharacterLimit(6);
    EXPECT_EQ(field.getText(), "Runner");
}

}  // namespace
}  // namespace engine
