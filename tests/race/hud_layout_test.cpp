/*
 * Checks the HUD layout as plain geometry, with no window or scene. Small builders describe what
 * the menu, race, results and name screens ask for; a test sets the viewport, insets or areas to
 * keep clear, calls layoutHud and inspects the rectangles that come back. Items are told apart by
 * key, so the key ranges used in the builders and in the tests' comparisons must stay in step.
 */
#include "race/HudLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace race {
namespace {

using Role = HudLayoutInput::Role;

// The 0.01 slack lets neighbours touch despite rounding: a block from x 0 to 10 and one starting
// at x 10 give 10 < 9.99, which is false, so they do not overlap.
bool overlaps(const HudRect& a, const HudRect& b) {
    return a.x < b.x + b.width - 0.01f && b.x < a.x + a.width - 0.01f && a.y < b.y + b.height - 0.01f &&
           b.y < a.y + a.height - 0.01f;
}

// Here the slack works the other way and widens the safe area by 0.01 on each side, so a block
// placed exactly on an inset passes.
bool inside(const HudRect& r, glm::vec2 viewport, const SafeInsets& insets) {
    return r.x >= insets.left - 0.01f && r.y >= insets.top - 0.01f &&
           r.x + r.width <= viewport.x - insets.right + 0.01f && r.y + r.height <= viewport.y - insets.bottom + 0.01f;
}

// What each screen of the game asks the layout for; keys 1.. stack, 100.. buttons, 200.. meters.
HudLayoutInput menu() {
    HudLayoutInput in;
    in.stack = {{1, Role::Level, "Race 12", 0}, {2, Role::Name, "Wolfgang Amadeus", 0}, {3, Role::Title, "Elimination Race", 0}};
    int key = 100;
    // The keys run from 100 to 105 in label order. The test of gathered columns looks these six up
    // again, so a label added or removed here changes its loop too.
    for (const char* label : {"Start", "Change name", "Privacy policy", "Quit", "Share", "Rate us"})
        in.buttons.push_back({key++, label});
    return in;
}

// The player's meter is the last of the six, the hardest case for a layout that drops rows: simply
// cutting the list short would lose the player.
HudLayoutInput race() {
    HudLayoutInput in;
    in.stack = {{1, Role::Level, "Race 12", 0}, {2, Role::Name, "Wolfgang Amadeus", 0}};
    in.meters = {200, 201, 202, 203, 204, 205};
    in.playerMeter = 205;  // ranked last
    return in;
}

HudLayoutInput results() {
    HudLayoutInput in;
    in.stack = {{1, Role::Level, "Race 12", 0}, {2, Role::Name, "Player", 0}, {3, Role::Title, "Qualified!", 0},
                {4, Role::Eliminated, "Hugo is eliminated", 0}};
    in.buttons = {{100, "Next"}};
    in.resultLines = 3;
    in.resultCharacters = 32;
    return in;
}

HudLayoutInput namePanel() {
    HudLayoutInput in;
    in.stack = {{1, Role::Level, "Race 1", 0}, {2, Role::Name, "Player", 0}, {3, Role::Title, "Your name", 0},
                {4, Role::Field, "", 16}};
    in.buttons = {{100, "Save"}, {101, "Back"}};
    return in;
}

TEST(HudLayout, NothingCollidesAndEverythingKeepsToTheSafeAreaAtAnySize) {
    const std::vector<glm::vec2> sizes = {{320, 480}, {480, 320}, {390, 844}, {844, 390}, {1280, 800},
                                          {800, 1280}, {2560, 1440}, {1440, 2560}, {568, 320}};
    const std::vector<std::pair<const char*, HudLayoutInput>> screens = {
        {"menu", menu()}, {"race", race()}, {"results", results()}, {"name", namePanel()}};
    // Three inset sets, nine sizes and four screens make 108 layouts; the text in where tells
    // which one failed.
    for (const SafeInsets insets : {SafeInsets{}, SafeInsets{44, 0, 34, 0}, SafeInsets{0, 44, 21, 44}}) {
        for (const glm::vec2 size : sizes) {
            // The binding copies each screen, so the viewport and insets set below do not carry
            // over to the next size.
            for (auto [name, input] : screens) {
                input.viewport = size;
                input.insets = insets;
                const HudLayoutResult out = layoutHud(input);
                const std::string where = std::string(name) + " at " + std::to_string(int(size.x)) + "x" +
                                          std::to_string(int(size.y)) + " inset " + std::to_string(int(insets.top));
                // Everything the player sees as one block: the stack, the controls, the
                // meters' block, the results card and the page's corner control.
                std::vector<std::pair<std::string, HudRect>> blocks = {{"corner", out.corner}};
                for (const auto& [key, place] : out.items) {
                    // Meters are held to a row height instead of a control size or font. They stay
                    // out of the block list here, because the whole ranking joins it as one block
                    // after the loop. Hidden rows are skipped, as nothing of them is drawn.
                    if (key >= 200) {
                        if (!place.visible) continue;
                        EXPECT_GE(place.rect.height, kMinMeterRow) << where;
                        EXPECT_TRUE(inside(place.rect, size, insets)) << where << " meter " << key;
                        continue;
                    }
                    // Buttons must meet the minimum control size and then go on to the font check
                    // and the block list, which the stack's texts share.
                    if (key >= 100) {
                        EXPECT_GE(place.rect.width, kMinControl) << where;
                        EXPECT_GE(place.rect.height, kMinControl) << where;
                    }
                    EXPECT_GE(place.fontPixels, kMinFont) << where;
                    blocks.push_back({std::to_string(key), place.rect});
                }
                // The ranking and results rectangles count just for screens that asked for them;
                // on the others there is nothing to place.
                if (!input.meters.empty()) blocks.push_back({"meters", out.meterBlock});
                if (input.resultLines > 0) blocks.push_back({"results", out.results});
                for (std::size_t i = 0; i < blocks.size(); ++i) {
                    EXPECT_TRUE(inside(blocks[i].second, size, insets)) << where << ": " << blocks[i].first;
                    // Starting at i + 1 compares each pair once and keeps a block from being
                    // tested against itself.
                    for (std::size_t j = i + 1; j < blocks.size(); ++j)
                        EXPECT_FALSE(overlaps(blocks[i].second, blocks[j].second))
                            << where << ": " << blocks[i].first << " and " << blocks[j].first;
                }
            }
        }
    }
}

TEST(HudLayout, MeterRowsThatDoNotFitGiveWayAndThePlayersRowStays) {
    HudLayoutInput in = race();
    in.viewport = {300, 330};  // too short for six rows of the smallest readable size
    const HudLayoutResult out = layoutHud(in);
    std::vector<int> shown;
    float playerY = -1.0f;
    float lowest = -1.0f;
    // Rows are collected in the order the items come, and the checks below compare that order with
    // the ranking, so it must put the leaders first and the player last.
    for (const auto& [key, place] : out.items) {
        if (key < 200 || !place.visible) continue;
        shown.push_back(key);
        EXPECT_GE(place.rect.height, kMinMeterRow);
        lowest = std::max(lowest, place.rect.y);
        if (key == in.playerMeter) playerY = place.rect.y;
    }
    // At least one row must have given way, or the case tests nothing. The second assertion stops
    // the test before shown.back() is called on an empty vector, which is undefined.
    ASSERT_LT(shown.size(), in.meters.size());
    ASSERT_GE(shown.size(), 1u);
    // The leaders in order, and the player, last-ranked, in the last row shown.
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) EXPECT_EQ(shown[i], in.meters[i]);
    // Were three rows shown, they would have to be 200, 201 and 205: the leaders from the front of
    // the ranking, then the player in place of 202.
    EXPECT_EQ(shown.back(), in.playerMeter);
    EXPECT_EQ(playerY, lowest);

    // During a race, with room for all: only the leaders and the player, in
    // ranking order, top down; in portrait at the left edge, clear of the
    // middle where the course ahead is drawn.
    for (const glm::vec2 size : {glm::vec2{390, 844}, glm::vec2{844, 390}}) {
        in.viewport = size;
        const HudLayoutResult roomy = layoutHud(in);
        std::vector<int> rows;
        float last = -1.0f;
        for (int key : in.meters) {
            const HudPlacement* place = roomy.find(key);
            // A meter that is left out still has its entry, marked as not visible; a null here
            // would mean that the layout lost the key.
            ASSERT_NE(place, nullptr);
            if (!place->visible) continue;
            rows.push_back(key);
            EXPECT_GT(place->rect.y, last);
            last = place->rect.y;
        }
        // Of the six meters, 200, 201 and 205 are expected: the two leaders and the player.
        EXPECT_EQ(rows, (std::vector<int>{in.meters[0], in.meters[1], in.playerMeter})) << size.x;
        if (size.x < size.y) {
            EXPECT_LE(roomy.meterBlock.x + roomy.meterBlock.width, kCompactWidth * size.x + 8.0f);
        }
    }
}

// The first layout finds the usual place, and the area to keep clear starts ten pixels inside it,
// so the two are sure to meet while the block is larger than that.
TEST(HudLayout, TheRankingMovesOffTheCourseAheadAndStaysWhereItWentWhileClear) {
    for (const glm::vec2 size : {glm::vec2{390, 844}, glm::vec2{844, 390}}) {
        HudLayoutInput in = race();
        in.viewport = size;
        const HudRect usual = layoutHud(in).meterBlock;
        // A bend draws the course ahead over the ranking's usual place.
        in.keepClear = {{usual.x + 10, usual.y + 10, 40, 40}};
        const HudLayoutResult moved = layoutHud(in);
        EXPECT_NE(moved.meterPlace, 0) << size.x;
        const HudRect& block = moved.meterBlock;
        for (const HudRect& area : in.keepClear)
            EXPECT_FALSE(block.x < area.x + area.width && area.x < block.x + block.width &&
                         block.y < area.y + area.height && area.y < block.y + block.height) << size.x;
        for (const auto& [key, place] : moved.items)
            if (key >= 200 && place.visible) {
                // The rows have to move along with their block; a block that moved alone would
                // pass the check above with its rows still over the course.
                EXPECT_GE(place.rect.y, block.y) << size.x;
                EXPECT_LE(place.rect.y + place.rect.height, block.y + block.height + 0.5f) << size.x;
            }
        // The course goes on, away from the usual place: the ranking stays where it went.
        in.keepClear = {};
        // The place is handed back as input, which is how a caller carries it from one layout to
        // the next. Without this the layout could not know where the ranking went.
        in.meterPlace = moved.meterPlace;
        EXPECT_EQ(layoutHud(in).meterPlace, moved.meterPlace);
        // Nowhere clear: it keeps its place.
        in.keepClear = {{0, 0, size.x, size.y}};
        // The area now covers the whole viewport, so each place is blocked and moving would gain
        // nothing.
        EXPECT_EQ(layoutHud(in).meterPlace, moved.meterPlace);
    }
}

TEST(HudLayout, LongTextsShrinkToTheirColumnAndControlsGatherInColumnsWhenShort) {
    HudLayoutInput in = menu();
    in.stack[2].text = "An Extremely Long Title For A Race";
    in.viewport = {844, 390};
    const HudLayoutResult out = layoutHud(in);
    const HudPlacement* title = out.find(3);
    ASSERT_NE(title, nullptr);
    EXPECT_LT(title->fontPixels, 34.0f);
    // Six controls in a short landscape window: more than one column, all in one band.
    std::vector<float> xs;
    // Each find is dereferenced unchecked, which relies on menu() giving out exactly the keys 100
    // to 105.
    for (int key = 100; key < 106; ++key) xs.push_back(out.find(key)->rect.x);
    std::sort(xs.begin(), xs.end());
    // Equal left edges mean one column. Sorting first matters, since unique drops just adjacent
    // repeats: edges 20, 20, 300, 300 leave 2, which is more than one.
    EXPECT_GT(std::unique(xs.begin(), xs.end()) - xs.begin(), 1);
}

}  // namespace
}  // namespace race
