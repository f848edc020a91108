#include "race/HudLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace race {

namespace {

/// Average advance of a bold character, in ems: enough for capitals.
constexpr float kCharEm = 0.62f;
constexpr float kLineHeight = 1.25f;
/// A text's plate adds this much around it, in ems.
constexpr float kPlateEm = 0.5f;

struct Box {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    [[nodiscard]] float bottom() const { return y + h; }
    [[nodiscard]] HudRect rect() const { return {x, y, w, h}; }
};

/// Room for a field's longest entry of wide letters, and its border.
float fieldWidth(int characters) { return static_cast<float>(std::max(characters, 8)) * kFieldFont * 1.1f + 40.0f; }

int lineCount(const std::string& text) {
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

/// The longest line, in characters (UTF-8 continuation bytes not counted).
int longestLine(const std::string& text) {
    int longest = 0;
    int current = 0;
    for (unsigned char c : text) {
        if (c == '\n') {
            longest = std::max(longest, current);
            current = 0;
        } else if ((c & 0xC0) != 0x80) {
            ++current;
        }
    }
    return std::max(longest, current);
}

/// The font that fits `characters` on one line of `width`, at most `wanted`.
float fitFont(float wanted, int characters, float width) {
    const float fits = width / (static_cast<float>(std::max(characters, 1)) * kCharEm + 2 * kPlateEm);
    return std::max(kMinFont, std::min(wanted, fits));
}

float fontFor(HudLayoutInput::Role role, float unit) {
    switch (role) {
        case HudLayoutInput::Role::Level: return 28.0f * unit;
        case HudLayoutInput::Role::Name: return 18.0f * unit;
        case HudLayoutInput::Role::Title: return 34.0f * unit;
        case HudLayoutInput::Role::Eliminated: return 22.0f * unit;
        case HudLayoutInput::Role::Field: return 20.0f * unit;
    }
    return 18.0f * unit;
}

class Layout {
public:
    explicit Layout(const HudLayoutInput& input) : in_(input) {
        const glm::vec2 size = glm::max(input.viewport, glm::vec2(1.0f));
        unit_ = std::clamp(std::min(size.x, size.y) / 400.0f, 0.75f, 1.6f);
        margin_ = 8.0f * unit_;
        gap_ = 6.0f * unit_;
        safe_ = {input.insets.left + margin_, input.insets.top + margin_,
                 std::max(0.0f, size.x - input.insets.left - input.insets.right - 2 * margin_),
                 std::max(0.0f, size.y - input.insets.top - input.insets.bottom - 2 * margin_)};
        landscape_ = size.x >= kLandscapeRatio * size.y;
        if (landscape_) {
            float left = std::clamp(0.34f * safe_.w, std::min(200.0f, safe_.w), 460.0f * unit_);
            float right = std::min(std::max(0.34f * safe_.w, std::min(240.0f, safe_.w)), 480.0f * unit_);
            // A text field gets the width of its longest entry.
            for (const auto& item : input.stack)
                if (item.role == HudLayoutInput::Role::Field) left = std::max(left, fieldWidth(item.characters));
            if (left + right + gap_ > safe_.w) {  // a narrow landscape window: share it
                left = 0.45f * (safe_.w - gap_);
                right = 0.55f * (safe_.w - gap_);
            }
            textColumn_ = {safe_.x, safe_.y, left, safe_.h};
            sideColumn_ = {safe_.x + safe_.w - right, safe_.y, right, safe_.h};
        } else {
            const float width = std::min(safe_.w, 600.0f * unit_);
            textColumn_ = {safe_.x + (safe_.w - width) / 2, safe_.y, width, safe_.h};
            sideColumn_ = textColumn_;
        }
    }

    HudLayoutResult run() {
        out_.corner = {safe_.x + safe_.w - kMinControl, safe_.y, kMinControl, kMinControl};
        const float hintFont = std::max(kMinFont, 17.0f * unit_);
        const float hintHeight = 2 * hintFont * kLineHeight + 2 * hintFont * kPlateEm;
        out_.hint = {safe_.x, safe_.bottom() - hintHeight, safe_.w, hintHeight};
        out_.hintFont = hintFont;
        // A race in portrait: the course ahead fills the middle of the screen
        // up to about a quarter from the top, so the level label takes one
        // short row and the ranking keeps to the left edge under it.
        const bool compact = !landscape_ && !in_.meters.empty();
        float y = compact ? raceRow(textColumn_.y) : stack(textColumn_.y);
        const float buttonsTop = buttons();
        if (compact) y = stack(meters(y, safe_.bottom(), kCompactRows));
        else meters(landscape_ ? sideColumn_.y + kMinControl + gap_ : y, landscape_ ? buttonsTop : std::min(buttonsTop, safe_.bottom()),
                    landscape_ ? kCompactRows : 0, false);
        if (in_.resultLines > 0) {
            const float font = fitFont(std::max(kMinFont, 16.0f * unit_), in_.resultCharacters + 1, textColumn_.w);
            // At the smallest font a long line wraps (the page never cuts it): room for every line to take as many rows.
            const float lineWidth = (static_cast<float>(in_.resultCharacters + 1) * kCharEm) * font;
            const float rowsEach = std::max(1.0f, std::ceil(lineWidth / std::max(1.0f, textColumn_.w - 2 * kPlateEm * font)));
            const float height = static_cast<float>(in_.resultLines) * rowsEach * font * kLineHeight + 2 * font * kPlateEm;
            // Portrait: low, just above the controls, when there is room between;
            // landscape: under the texts, else above the controls in their column.
            const float low = buttonsTop - height;
            if (!landscape_ && low >= y) out_.results = {textColumn_.x, low, textColumn_.w, height};
            else if (y + height <= textColumn_.bottom()) out_.results = {textColumn_.x, y, textColumn_.w, height};
            else if (landscape_ && low >= sideColumn_.y + kMinControl + gap_)
                out_.results = {sideColumn_.x, low, sideColumn_.w, height};
            else out_.results = {textColumn_.x, y, textColumn_.w, std::max(0.0f, textColumn_.bottom() - y)};
            out_.resultsFont = font;
        }
        return std::move(out_);
    }

private:
    /// The level label in a short row at the top left, clear of the corner
    /// control (wrapping under when it does not fit), the name hidden;
    /// returns the y below. The other texts wait for stack().
    float raceRow(float y) {
        float x = safe_.x;
        const float end = out_.corner.x - gap_;
        float bottom = y;
        for (const auto& item : in_.stack) {
            if (item.role != HudLayoutInput::Role::Level && item.role != HudLayoutInput::Role::Name) continue;
            placedInRow_.push_back(item.key);
            if (item.role == HudLayoutInput::Role::Name) {
                // The player's meter carries the name during the race.
                out_.items.push_back({item.key, {{safe_.x, y, 0.0f, 0.0f}, kMinFont, false}});
                continue;
            }
            const int characters = longestLine(item.text);
            const float wanted = 0.65f * fontFor(item.role, unit_);
            auto widthAt = [&](float font) { return (static_cast<float>(characters) * kCharEm + 2 * kPlateEm) * font; };
            // What does not fit beside the last label goes under it.
            if (x > safe_.x && widthAt(fitFont(wanted, characters, end - x)) > end - x) {
                x = safe_.x;
                y = bottom + gap_;
            }
            const float font = fitFont(wanted, characters, std::max(kMinControl, end - x));
            const float width = std::min(std::max(kMinControl, end - x), widthAt(font));
            const float height = font * kLineHeight + 2 * font * kPlateEm;
            out_.items.push_back({item.key, {{x, y, width, height}, font, true}});
            x += width + gap_;
            bottom = std::max(bottom, y + height);
        }
        return bottom + gap_;
    }

    /// The texts from the top, one row each; returns the y below the last.
    float stack(float y) {
        for (const auto& item : in_.stack) {
            if (std::find(placedInRow_.begin(), placedInRow_.end(), item.key) != placedInRow_.end()) continue;
            const bool field = item.role == HudLayoutInput::Role::Field;
            const int characters = field && item.characters > 0 ? item.characters : longestLine(item.text);
            // Rows beside the corner control keep clear of it (the stack is centred).
            const float clear = !landscape_ && y < out_.corner.y + out_.corner.height + gap_
                                    ? std::max(0.0f, textColumn_.x + textColumn_.w - out_.corner.x + gap_)
                                    : 0.0f;
            float width = std::max(kMinControl, textColumn_.w - 2 * clear);
            const float font = fitFont(fontFor(item.role, unit_), field ? characters + 2 : characters, width);
            const float lines = static_cast<float>(field ? 1 : lineCount(item.text));
            float height = lines * font * kLineHeight + 2 * font * kPlateEm;
            if (field) {
                // The page sets fields in kFieldFont; room for the widest letters, and the border.
                height = std::max(kMinControl, kFieldFont * 2.2f);
                width = std::min(width, fieldWidth(characters));
            }
            out_.items.push_back({item.key, {{textColumn_.x + (textColumn_.w - width) / 2, y, width, height}, font, true}});
            y += height + gap_;
        }
        return y;
    }

    /// The controls in a grid at the bottom of their column; returns its top.
    float buttons() {
        const Box& column = sideColumn_;
        const std::size_t count = in_.buttons.size();
        if (count == 0) return column.bottom();
        int longest = 1;
        for (const auto& button : in_.buttons) longest = std::max(longest, longestLine(button.text));
        const float font = std::max(kMinFont, 18.0f * unit_);
        const float wanted = (static_cast<float>(longest) * kCharEm + 2.0f) * font;
        // Portrait keeps the upper part for the texts; landscape has a column of its own.
        const float room = landscape_ ? column.h - kMinControl - gap_ : 0.45f * column.h;
        float height = std::clamp(52.0f * unit_, kMinControl, 64.0f);
        auto widthFor = [&](std::size_t columns) {
            return (column.w - static_cast<float>(columns - 1) * gap_) / static_cast<float>(columns);
        };
        auto fitsHigh = [&](std::size_t columns, float h) {
            const std::size_t rows = (count + columns - 1) / columns;
            return static_cast<float>(rows) * (h + gap_) - gap_ <= room;
        };
        // The fewest columns that fit the room with labels whole; else the fewest that fit at all.
        std::size_t columns = 0;
        for (std::size_t c = 1; c <= count && columns == 0; ++c)
            if (fitsHigh(c, height) && widthFor(c) >= std::min(wanted, 120.0f)) columns = c;
        for (std::size_t c = 1; c <= count && columns == 0; ++c)
            if (fitsHigh(c, kMinControl) && widthFor(c) >= kMinControl) columns = c;
        if (columns == 0) columns = std::max<std::size_t>(1, std::min(count, static_cast<std::size_t>(column.w / (kMinControl + gap_))));
        const std::size_t rows = (count + columns - 1) / columns;
        if (static_cast<float>(rows) * (height + gap_) - gap_ > room)
            height = std::max(kMinControl, (room + gap_) / static_cast<float>(rows) - gap_);
        const float width = std::min((column.w - static_cast<float>(columns - 1) * gap_) / static_cast<float>(columns),
                                     std::max(kMinControl, 340.0f * unit_));
        const float gridWidth = static_cast<float>(columns) * width + static_cast<float>(columns - 1) * gap_;
        const float top = column.bottom() - static_cast<float>(rows) * (height + gap_) + gap_;
        const float left = column.x + (column.w - gridWidth) / 2;
        const float buttonFont = fitFont(font, longest + 1, width);
        for (std::size_t i = 0; i < count; ++i) {
            const float x = left + static_cast<float>(i % columns) * (width + gap_);
            const float y = top + static_cast<float>(i / columns) * (height + gap_);
            out_.items.push_back({in_.buttons[i].key, {{x, y, width, height}, buttonFont, true}});
        }
        return top - gap_;
    }

    /// The meter rows between top and bottom, in ranking order, at most
    /// `rows` of them (0: as many as fit); returns the y below them. A
    /// `narrow` block with a row limit keeps to the left edge.
    float meters(float top, float bottom, std::size_t rows = 0, bool narrow = true) {
        const std::size_t count = in_.meters.size();
        if (count == 0) return top;
        const Box& column = landscape_ ? sideColumn_ : textColumn_;
        const bool atEdge = rows > 0 && narrow;
        const float width = atEdge ? std::min(kCompactWidth * safe_.w, 240.0f * unit_) : std::min(column.w, 520.0f * unit_);
        const float row = std::max(kMinMeterRow, 22.0f * unit_);
        const float padding = 6.0f * unit_;
        const float room = std::min(bottom - top, (landscape_ ? 0.6f : 0.34f) * safe_.h) - 2 * padding;
        const std::size_t fits = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(std::max(room, 0.0f) / row)));
        const std::size_t shown = std::min({count, fits, rows > 0 ? rows : count});
        const auto player = std::find(in_.meters.begin(), in_.meters.end(), in_.playerMeter);
        const std::size_t playerRank = static_cast<std::size_t>(player - in_.meters.begin());
        float x = atEdge ? safe_.x : column.x + (column.w - width) / 2;
        const float height = static_cast<float>(shown) * row + 2 * padding;
        const float below = top + height + gap_;  // where the texts after the ranking go, wherever it went
        if (rows > 0) {
            const glm::vec2 at = clearPlace({x, top}, width, height);
            x = at.x;
            top = at.y;
        }
        out_.meterBlock = {x, top, width, height};
        const float font = std::clamp(0.6f * row, kMinFont, 16.0f);
        for (std::size_t rank = 0; rank < count; ++rank) {
            // The player's row takes the last place when it is ranked below it.
            std::size_t place = rank;
            bool visible = rank < shown;
            if (player != in_.meters.end() && playerRank >= shown) {
                if (rank == playerRank) {
                    place = shown - 1;
                    visible = true;
                } else if (rank == shown - 1) {
                    visible = false;
                }
            }
            const float y = top + padding + static_cast<float>(std::min(place, shown - 1)) * row;
            out_.items.push_back({in_.meters[rank], {{x + padding, y, width - 2 * padding, row}, font, visible}});
        }
        return below;
    }

    /// Where a race's ranking block goes: its usual place, unless the course
    /// ahead is drawn there (HudLayoutInput::keepClear); then the first of
    /// the screen's other corners that is clear of it, of the texts and of
    /// the controls. The place of the last frame is kept while it stays clear.
    glm::vec2 clearPlace(glm::vec2 usual, float width, float height) {
        const float low = out_.hint.y - gap_ - height;
        const float right = safe_.x + safe_.w - width;
        const std::array<glm::vec2, 4> places{usual, glm::vec2{right, out_.corner.y + out_.corner.height + gap_},
                                              glm::vec2{safe_.x, low}, glm::vec2{right, low}};
        auto clear = [&](glm::vec2 at) {
            const HudRect block{at.x, at.y, width, height};
            if (at.y < safe_.y || at.y + height > safe_.bottom() + 0.5f) return false;
            for (const HudRect& area : in_.keepClear)
                if (overlaps(block, area)) return false;
            for (const auto& [key, placement] : out_.items)
                if (placement.visible && overlaps(block, placement.rect)) return false;
            return !overlaps(block, out_.corner);
        };
        const std::size_t kept = static_cast<std::size_t>(std::clamp(in_.meterPlace, 0, 3));
        out_.meterPlace = static_cast<int>(kept);
        if (in_.keepClear.empty() || clear(places[kept])) return places[kept];
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (!clear(places[i])) continue;
            out_.meterPlace = static_cast<int>(i);
            return places[i];
        }
        return places[kept];
    }

    static bool overlaps(const HudRect& a, const HudRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }

    const HudLayoutInput& in_;
    HudLayoutResult out_;
    float unit_ = 1.0f;
    float margin_ = 8.0f;
    float gap_ = 6.0f;
    bool landscape_ = false;
    Box safe_;
    Box textColumn_;
    Box sideColumn_;
    std::vector<int> placedInRow_;  ///< keys raceRow() has placed
};

}  // namespace

const HudPlacement* HudLayoutResult::find(int key) const {
    for (const auto& [k, placement] : items)
        if (k == key) return &placement;
    return nullptr;
}

HudLayoutResult layoutHud(const HudLayoutInput& input) { return Layout(input).run(); }

void addPanelItems(const engine::Object& panel, HudLayoutInput& input,
                   const std::function<int(const engine::Object&)>& key,
                   const std::function<bool(const engine::Object&)>& shows) {
    for (const engine::Object* child : panel.children()) {
        if (!shows(*child)) continue;
        const auto* text = child->getComponent<engine::Text>();
        if (child->getComponent<engine::Button>() != nullptr) {
            input.buttons.push_back({key(*child), text != nullptr ? text->getText() : std::string()});
        } else if (const auto* field = child->getComponent<engine::InputField>()) {
            input.stack.push_back({key(*child), HudLayoutInput::Role::Field, field->getText(), field->characterLimit()});
        } else if (text != nullptr && !text->getText().empty()) {
            input.stack.push_back({key(*child), HudLayoutInput::Role::Title, text->getText(), 0});
        }
    }
}

}  // namespace race
