/*
 * Mirrors the scene's canvases to a sink, sending only what differs from the last pass. Each sync
 * marks all records unseen, plans the layout if roles are given, walks each canvas from parent to
 * child, and prunes what the walk did not reach. The plan must come first, because the walk reads
 * its placements and labels. On the way, an object becomes a node, which show compares with the
 * stored one before calling the sink. Clicks and typing come back by element id and are looked up
 * in the same records.
 */
#include "apps/web/HudView.h"

#include <algorithm>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widget.h"

namespace race_web {

namespace {

// The first match wins, so an object with both a Button and a Slider is a Button. A changed answer
// makes show build the element afresh.
HudKind kindOf(const engine::Object& object) {
    if (object.getComponent<engine::Button>() != nullptr) return HudKind::Button;
    if (object.getComponent<engine::InputField>() != nullptr) return HudKind::Input;
    if (object.getComponent<engine::Slider>() != nullptr) return HudKind::Slider;
    return HudKind::Box;
}

/// Grows a control about its centre to the smallest size a finger can hit.
HudRect withMinimumSize(HudRect rect, float minimum) {
    // Position moves before the size is overwritten, since the shift needs the old size. With x
    // 100, width 30 and minimum 44, x becomes 93 and the centre stays at 115.
    if (rect.width < minimum) {
        rect.x -= (minimum - rect.width) / 2;
        rect.width = minimum;
    }
    if (rect.height < minimum) {
        rect.y -= (minimum - rect.height) / 2;
        rect.height = minimum;
    }
    return rect;
}

/// Canvases of the scene, outermost only, in scene order.
void findCanvases(engine::Object& object, std::vector<engine::Canvas*>& out) {
    if (!object.alive()) return;
    // The search stops here, so a canvas nested in this one is synced once, as an ordinary child,
    // and not a second time as a root. Inactive canvases are collected too; their nodes are merely
    // not visible.
    if (auto* canvas = object.getComponent<engine::Canvas>()) {
        out.push_back(canvas);
        return;
    }
    for (engine::Object* child : object.children()) findCanvases(*child, out);
}

}  // namespace

// Kind and parent are not compared, because show rebuilds the element when either differs. A
// changed highlight sets both the slider and the button bit, since meters and controls share that
// flag.
unsigned hudChanges(const HudNode& a, const HudNode& b) noexcept {
    using namespace hud_change;
    unsigned changes = 0;
    if (a.visible != b.visible) changes |= kVisible;
    if (a.rect != b.rect) changes |= kRect;
    if (a.hasText != b.hasText || a.text != b.text || a.fontPixels != b.fontPixels || a.textColor != b.textColor ||
        a.alignment != b.alignment)
        changes |= kText;
    if (a.hasImage != b.hasImage || a.sprite != b.sprite || a.imageColor != b.imageColor) changes |= kImage;
    if (a.fraction != b.fraction || a.highlighted != b.highlighted) changes |= kSlider;
    if (a.placeholder != b.placeholder || a.value != b.value || a.maxLength != b.maxLength) changes |= kInput;
    if (a.enabled != b.enabled || a.highlighted != b.highlighted) changes |= kButton;
    if (a.order != b.order) changes |= kOrder;
    if (a.name != b.name || a.path != b.path) changes |= kName;
    return changes;
}

void HudView::sync(engine::World& world, glm::vec2 viewport, const MeterRanking& ranking, const HudRoles* roles) {
    // The walk sets this flag again through show; whatever is still false at the end is removed by
    // prune.
    for (auto& [id, record] : records_) record.seen = false;
    placements_.clear();
    labels_.clear();
    extraControl_ = {};
    layout_ = {};
    // Without roles there are no placements, and syncObject keeps the rectangles that placeOf
    // works out from the widgets.
    if (roles != nullptr) planLayout(viewport, ranking, *roles);
    std::vector<engine::Canvas*> canvases;
    for (engine::Object* root : world.roots()) findCanvases(*root, canvases);
    int order = 0;
    for (engine::Canvas* canvas : canvases) syncCanvas(*canvas, viewport, order++, ranking);
    prune();
}

namespace {

// An active object under an inactive parent does not count as showing, so it takes no room in the
// layout.
bool showing(const engine::Object* object) { return object != nullptr && object->alive() && object->activeInHierarchy(); }

std::string textOf(const engine::Object& object) {
    const auto* text = object.getComponent<engine::Text>();
    return text != nullptr ? text->getText() : std::string();
}

}  // namespace

// Turns the game objects into a layout input of plain integer keys, then maps the answer back to
// objects. Only placements, labels and a few fields are written here; no element is sent until the
// walk.
void HudView::planLayout(glm::vec2 viewport, const MeterRanking& ranking, const HudRoles& roles) {
    using Role = HudLayoutInput::Role;
    HudLayoutInput input;
    input.viewport = glm::max(viewport, glm::vec2(1.0f));
    input.insets = roles.insets;
    input.resultLines = roles.resultLines;
    input.resultCharacters = roles.resultCharacters;
    std::vector<const engine::Object*> keyed;
    // A key is the object's index in keyed: the first object asked for gets 0, the next 1. Hidden
    // objects skipped before this call use up no number.
    auto key = [&keyed](const engine::Object* object) {
        keyed.push_back(object);
        return static_cast<int>(keyed.size() - 1);
    };
    // Labels have to be stored before stackText runs, so that the layout is given the same words
    // that syncObject will later show.
    if (roles.level != nullptr && !roles.levelLabel.empty()) labels_[roles.level] = roles.levelLabel;
    playerName_ = roles.playerName;
    selected_ = roles.selected;
    auto stackText = [&](const engine::Object* object, Role role) {
        if (!showing(object) || textOf(*object).empty()) return;
        const auto label = labels_.find(object);
        input.stack.push_back({key(object), role, label != labels_.end() ? label->second : textOf(*object), 0});
    };
    stackText(roles.level, Role::Level);
    stackText(roles.name, Role::Name);
    for (const engine::Object* panel : roles.panels)
        if (showing(panel))
            race::addPanelItems(*panel, input, [&](const engine::Object& o) { return key(&o); },
                                [](const engine::Object& o) { return showing(&o); });
    if (roles.eliminated != nullptr && !roles.eliminatedLabel.empty()) labels_[roles.eliminated] = roles.eliminatedLabel;
    if (showing(roles.eliminated) && !textOf(*roles.eliminated).empty())
        input.stack.push_back({key(roles.eliminated), Role::Eliminated,
                               roles.eliminatedLabel.empty() ? textOf(*roles.eliminated) : roles.eliminatedLabel, 0});
    if (showing(roles.raceHud) && roles.meters != nullptr) {
        for (engine::Object* meter : ranking.order) {
            // Only living direct children of the meters object are laid out; other entries in the
            // ranking are passed over. The ranking's order is kept in input.meters.
            if (meter == nullptr || meter->parent() != roles.meters || !meter->alive()) continue;
            const int k = key(meter);
            input.meters.push_back(k);
            if (meter == ranking.highlighted) input.playerMeter = k;
        }
    }
    // Real keys are indices from 0 up, so -1 cannot meet one of them. This control has no scene
    // object, and its rectangle goes to extraControl_ instead of placements_.
    const int extraKey = -1;
    // The extra control is added only beside existing buttons, in front of them. With no buttons,
    // extraControl_ stays as sync reset it.
    if (!roles.extraControl.empty() && !input.buttons.empty())
        input.buttons.insert(input.buttons.begin(), {extraKey, roles.extraControl});
    input.keepClear = roles.keepClear;
    input.meterPlace = meterPlace_;
    layout_ = layoutHud(input);
    // The choice is fed into the next pass's layout, and goes back to 0 once no meters are laid
    // out.
    meterPlace_ = input.meters.empty() ? 0 : layout_.meterPlace;
    for (const auto& [k, placement] : layout_.items) {
        if (k == extraKey) extraControl_ = placement.rect;
        else placements_[keyed[static_cast<std::size_t>(k)]] = placement;
    }

    // Panels cover the whole viewport, so that their children's places are the viewport's.
    const HudPlacement whole{{0.0f, 0.0f, input.viewport.x, input.viewport.y}, 16.0f, true};
    for (const engine::Object* panel : roles.panels)
        if (panel != nullptr) placements_[panel] = whole;
    if (roles.raceHud != nullptr) placements_[roles.raceHud] = whole;
    if (roles.meters != nullptr) placements_[roles.meters] = {layout_.meterBlock, 16.0f, true};
    // A shadow sits under its text; the page's plates make it unneeded.
    for (const auto& [shadow, text] : {std::pair{roles.levelShadow, roles.level}, std::pair{roles.eliminatedShadow, roles.eliminated}}) {
        if (shadow == nullptr) continue;
        // The shadow takes its text's rectangle, or the whole viewport when the text was not
        // placed. Either way it stays in the element tree, only invisible.
        const auto placed = placements_.find(text);
        HudPlacement hidden = placed != placements_.end() ? placed->second : whole;
        hidden.visible = false;
        placements_[shadow] = hidden;
    }
}

// Sets scale_, which describe and syncObject use for everything below this canvas, so it must run
// before them.
void HudView::syncCanvas(engine::Canvas& canvas, glm::vec2 viewport, int order, const MeterRanking& ranking) {
    const glm::vec2 reference = glm::max(canvas.referenceResolution, glm::vec2(1.0f));
    const glm::vec2 screen = glm::max(viewport, glm::vec2(1.0f));
    // The smaller ratio makes the reference area fit both ways. A 1920x1080 reference on a
    // 960x1080 viewport gives min(0.5, 1) = 0.5, and the stretched canvas is 1920x2160 units,
    // which is exactly the viewport again in pixels. The lower bound of 1 above keeps both
    // divisions away from zero.
    scale_ = std::min(screen.x / reference.x, screen.y / reference.y);
    const engine::UiRect stretched{glm::vec2(0.0f), screen / scale_};

    engine::Object& object = canvas.object();
    HudNode node = describe(object, Place{0, stretched}, order, stretched);
    node.rect = {0.0f, 0.0f, screen.x, screen.y};
    const int id = show(object, std::move(node));
    const Place place{id, stretched, glm::vec2(0.0f)};
    int childOrder = 0;
    for (engine::Object* child : object.children())
        if (child->alive()) syncObject(*child, place, childOrder++, ranking);
}

// Carries two positions down the tree: rect in canvas units, for laying out widgets, and screen in
// viewport pixels, for turning planned placements into offsets from the parent. A planned
// placement overrides the widget's own rectangle.
void HudView::syncObject(engine::Object& object, const Place& parent, int order, const MeterRanking& ranking) {
    engine::UiRect rect = placeOf(object, parent.rect, ranking);
    HudNode node = describe(object, parent, order, rect);
    node.highlighted = &object == ranking.highlighted || (selected_ != nullptr && &object == selected_);
    if (&object == ranking.highlighted && !playerName_.empty()) node.name = playerName_;
    // Only the node gets the label; the game's Text component keeps its own string.
    if (const auto label = labels_.find(&object); label != labels_.end() && node.hasText) node.text = label->second;
    const auto placed = placements_.find(&object);
    if (placed != placements_.end()) {
        const HudPlacement& place = placed->second;
        // Placements are in viewport pixels, while a node's rectangle is relative to its parent. A
        // placement at (130, 90) under a parent at (100, 50) becomes (30, 40).
        node.rect = {place.rect.x - parent.screen.x, place.rect.y - parent.screen.y, place.rect.width, place.rect.height};
        if (node.hasText) node.fontPixels = place.fontPixels;
        // A placement can hide an element but never reveal one whose object is inactive.
        if (!place.visible) node.visible = false;
        // Back to canvas units, so that children without a placement are laid out inside the new
        // rectangle. At scale 0.5, 200 pixels become 400 units.
        rect = {glm::vec2(place.rect.x, place.rect.y) / scale_, glm::vec2(place.rect.width, place.rect.height) / scale_};
    }
    // Has to be read before the node is moved into show on the next line.
    const glm::vec2 screen = parent.screen + glm::vec2(node.rect.x, node.rect.y);
    const int id = show(object, std::move(node));
    const Place place{id, rect, screen};
    int childOrder = 0;
    for (engine::Object* child : object.children())
        if (child->alive()) syncObject(*child, place, childOrder++, ranking);
}

engine::UiRect HudView::placeOf(engine::Object& object, const engine::UiRect& parent,
                                const MeterRanking& ranking) const {
    const auto* widget = object.getComponent<engine::Widget>();
    // An object without a widget takes its parent's whole rectangle, so its children are laid out
    // as if it were not there.
    if (widget == nullptr) return parent;
    engine::UiRect rect = widget->layoutIn(parent);
    const auto ranked = std::find(ranking.order.begin(), ranking.order.end(), &object);
    if (ranked == ranking.order.end()) return rect;
    // The places the ranked meters were authored at, top to bottom.
    std::vector<glm::vec2> places;
    for (engine::Object* meter : ranking.order)
        if (const auto* w = meter != nullptr ? meter->getComponent<engine::Widget>() : nullptr)
            places.push_back(w->offset);
    std::stable_sort(places.begin(), places.end(), [](glm::vec2 a, glm::vec2 b) { return a.y < b.y; });
    // A meter moves by the difference between its rank's place and its own. With A, B and C
    // authored at y 10, 40 and 70 and ranked B, A, C, B moves by -30, A by +30 and C stays. The
    // widgets' offsets are not changed, so the places are the same at the next sync.
    const auto rank = static_cast<std::size_t>(ranked - ranking.order.begin());
    // Null or widgetless entries add no place, so a late rank can lie past the end; that meter
    // keeps its authored spot.
    if (rank < places.size()) rect.min += places[rank] - widget->offset;
    return rect;
}

HudNode HudView::describe(engine::Object& object, const Place& parent, int order,
                          const engine::UiRect& rect) const {
    HudNode node;
    node.kind = kindOf(object);
    node.parent = parent.id;
    node.path = object.path();
    node.name = object.name();
    node.visible = object.activeSelf();
    node.order = order;
    node.rect = {(rect.min.x - parent.rect.min.x) * scale_, (rect.min.y - parent.rect.min.y) * scale_,
                 rect.size.x * scale_, rect.size.y * scale_};
    // Only the node's rectangle grows here; the canvas-unit rect held by the caller does not.
    if (node.kind == HudKind::Button || node.kind == HudKind::Input)
        node.rect = withMinimumSize(node.rect, kMinControlPixels);

    if (const auto* text = object.getComponent<engine::Text>()) {
        node.hasText = true;
        node.text = text->getText();
        node.fontPixels = std::max(kMinFontPixels, text->fontSize * scale_);
        node.textColor = text->color;
        node.alignment = text->alignment;
    }
    if (const auto* image = object.getComponent<engine::Image>()) {
        // A text on a round picture keeps inside the circle's inner square.
        if (node.hasText && image->sprite.rfind("countdown", 0) == 0) {
            const float inner = 0.7f * std::min(node.rect.width, node.rect.height);
            // Counts at least one character, so an empty text does not divide by zero.
            const float characters = static_cast<float>(std::max<std::size_t>(1, node.text.size()));
            // The smallest bound wins, but never below kMinFontPixels. In a 100x100 picture inner
            // is 70: one character is bounded by 70 / 1.2 = 58.3, three characters by 70 / 2.1 =
            // 33.3.
            node.fontPixels = std::max(kMinFontPixels, std::min({node.fontPixels, inner / (0.7f * characters), inner / 1.2f}));
        }
        node.hasImage = true;
        node.sprite = image->sprite;
        node.imageColor = image->color;
    }
    if (const auto* slider = object.getComponent<engine::Slider>()) node.fraction = slider->normalizedValue();
    if (const auto* field = object.getComponent<engine::InputField>()) {
        node.placeholder = field->placeholder;
        node.value = field->getText();
        node.maxLength = field->characterLimit();
    }
    if (const auto* button = object.getComponent<engine::Button>()) node.enabled = button->interactable;
    return node;
}

// Returns the element's id, which callers pass on as the parent of its children. An unchanged node
// costs no sink call.
int HudView::show(engine::Object& object, HudNode node) {
    const auto known = ids_.find(&object);
    if (known != ids_.end()) {
        Record& record = records_.at(known->second);
        // The same object, still alive: an address reused by a new object is not it.
        if (record.object.get() == &object && record.shown.kind == node.kind && record.shown.parent == node.parent) {
            record.seen = true;
            if (const unsigned changes = hudChanges(record.shown, node)) {
                // The node is stored before the sink is called, so the sink is given the record's
                // own copy and the next pass compares against exactly what was sent.
                record.shown = std::move(node);
                sink_.apply(known->second, record.shown, changes);
            }
            return known->second;
        }
        // Another kind of element, or moved to another parent: built afresh.
        sink_.remove(known->second);
        // The children need no handling here: their nodes will carry the new parent id, fail the
        // check above and be rebuilt in turn.
        records_.erase(known->second);
        ids_.erase(known);
    }
    // Ids only count up and are not handed out again, so a late event for a removed element finds
    // nothing. A parent is shown before its children and so has the smaller id, which prune relies
    // on.
    const int id = nextId_++;
    Record& record = records_[id];
    record.object.reset(&object);
    record.shown = std::move(node);
    record.seen = true;
    ids_[&object] = id;
    sink_.apply(id, record.shown, hud_change::kAll);
    return id;
}

void HudView::prune() {
    // Collected first, because erasing from records_ while looping over it would invalidate the
    // loop's iterator.
    std::vector<int> gone;
    for (const auto& [id, record] : records_)
        if (!record.seen) gone.push_back(id);
    // Children have larger ids than their parents: remove those first.
    std::sort(gone.rbegin(), gone.rend());
    for (int id : gone) {
        const auto it = records_.find(id);
        sink_.remove(id);
        // Searched by id and not by object, since the object may already be destroyed and its
        // record can then no longer give the key.
        const auto byObject = std::find_if(ids_.begin(), ids_.end(), [id](const auto& entry) { return entry.second == id; });
        if (byObject != ids_.end()) ids_.erase(byObject);
        records_.erase(it);
    }
}

// Gives null both for an unknown id and for a record whose object is gone, so the event methods
// below need only one check.
engine::Object* HudView::objectOf(int id) const {
    const auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.object.get();
}

// False when the id leads to no button; otherwise the button itself decides.
bool HudView::click(int id) {
    engine::Object* object = objectOf(id);
    auto* button = object != nullptr ? object->getComponent<engine::Button>() : nullptr;
    return button != nullptr && button->click();
}

std::string HudView::pathOf(int id) const {
    const engine::Object* object = objectOf(id);
    return object != nullptr ? object->path() : std::string();
}

// Recording the typed text is what makes the correction work. If the field holds "abc" and cuts a
// typed "abcd" back to it, the record says "abcd", the next sync sees "abc" and sends it. With the
// record left at "abc", nothing would differ and the page would keep "abcd".
void HudView::typed(int id, std::string_view text) {
    engine::Object* object = objectOf(id);
    auto* field = object != nullptr ? object->getComponent<engine::InputField>() : nullptr;
    if (field == nullptr) return;
    field->setText(text);
    // The page shows what was typed; the next sync corrects it to the field's
    // text when the policy changed it.
    records_.at(id).shown.value = std::string(text);
}

}  // namespace race_web
