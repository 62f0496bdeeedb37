/*
 * Turns pointer events into widget state and eases that state into colours and anchors. Handlers
 * record presses and change values, while refreshVisual(), run as the canvas is laid out, moves
 * tints, check marks and slider parts towards that state. Value changes pass through one setter
 * per widget, which drops a repeated value and stores a new one before its listeners run. A
 * dropdown builds its open list from scratch each time, as two child canvases: the rows, and a
 * blocker behind them that closes the list.
 */
#include "engine/ui/selectable.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/ui_service.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------- Selectable

bool Selectable::isInteractable() const { return interactable_ && allowedByGroups_ && isActiveAndEnabled(); }

// The service holds one selected object, so selection belongs to the object and is not stored
// here. Without a service nothing counts as selected.
bool Selectable::isSelected() const {
    auto* ui = world().service<UiService>();
    return ui && ui->selected() == &object();
}

// Several pointers can hold the widget at once, so their ids are kept and isPressed() stays true
// until the last one lifts. A repeated press by the same id is stored once.
void Selectable::onPointerDown(const PointerEvent& e) {
    if (!isInteractable()) return;
    if (std::find(pressing_.begin(), pressing_.end(), e.pointerId) == pressing_.end()) pressing_.push_back(e.pointerId);
}

// There is no isInteractable() test here on purpose of the rule that a press accepted earlier must
// still end after the widget is switched off.
void Selectable::onPointerUp(const PointerEvent& e) {
    pressing_.erase(std::remove(pressing_.begin(), pressing_.end(), e.pointerId), pressing_.end());
}

// Forgets the pointers held now; a release that never arrived would otherwise leave the widget
// pressed when it is enabled again.
void Selectable::onDisable() {
    pressing_.clear();
    hovered_ = false;
}

void Selectable::refreshVisual(float dt) {
    // The first match wins, so a disabled widget looks disabled even while held, and a press
    // outranks hovering and selection.
    Color target = !isInteractable() ? colors.disabled
                   : isPressed()     ? colors.pressed
                   : hovered_        ? colors.highlighted
                   : isSelected()    ? colors.selected
                                     : colors.normal;
    // Also keeps a zero fadeDuration away from the division below.
    if (colors.fadeDuration <= 0 || current_ == target) {
        current_ = target;
    } else {
        // The step is the share of a full 0 to 1 change, so smaller changes finish sooner: red
        // going from 1 to 0.72 with a fade of 0.08 takes about 0.022 seconds.
        float step = dt / colors.fadeDuration;
        current_ = {mathf::moveTowards(current_.r, target.r, step), mathf::moveTowards(current_.g, target.g, step),
                    mathf::moveTowards(current_.b, target.b, step), mathf::moveTowards(current_.a, target.a, step)};
    }
    // Set on each call, even with the colour unchanged, so a newly assigned targetGraphic picks up
    // the tint as well.
    if (Graphic* g = targetGraphic.get()) g->setTint(current_);
}

// ---------------------------------------------------------------- Button

void Button::onPointerClick(const PointerEvent&) { press(); }

void Button::press() {
    if (!isInteractable()) return;
    onClick.invoke();
}

Text* Button::label() const { return object().getComponentInChildren<Text>(true); }

// ---------------------------------------------------------------- Toggle

void Toggle::setIsOn(bool on) {
    // Ends the loop when a listener sets the same state again; isOn_ is already stored by the time
    // listeners run.
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.invoke(on);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (isInteractable()) setIsOn(!isOn_);
}

void Toggle::refreshVisual(float dt) {
    Selectable::refreshVisual(dt);
    float want = isOn_ ? 1.0f : 0.0f;
    // checkAlpha_ starts at -1, meaning not drawn yet, so the first refresh shows the state at
    // once instead of fading to it.
    if (checkAlpha_ < 0 || colors.fadeDuration <= 0) {
        checkAlpha_ = want;
    } else {
        checkAlpha_ = mathf::moveTowards(checkAlpha_, want, dt / colors.fadeDuration);
    }
    if (Graphic* g = graphic.get()) g->setTint({1, 1, 1, checkAlpha_});
}

// ---------------------------------------------------------------- Slider

void Slider::setMinValue(float v) {
    // An infinite or not-a-number end would spoil the clamping and interpolation, so the old end
    // is kept. A minimum above the maximum is accepted, as set() sorts the two.
    if (!std::isfinite(v)) return;
    min_ = v;
    set(value_, true);
}

void Slider::setMaxValue(float v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    set(value_, true);
}

void Slider::setWholeNumbers(bool on) {
    whole_ = on;
    set(value_, true);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

// All value changes end here. The order matters: reject not-a-number, clamp, round, compare,
// store, move the parts, then notify.
void Slider::set(float v, bool notify) {
    // Must come before the clamp and the comparison, since not-a-number compares false with
    // everything. The name is read only while the slider is not destroyed.
    if (std::isnan(v)) {
        Log::warning("Slider \"{}\": value is not a number; kept at {}", isDestroyed() ? "?" : object().name, value_);
        return;
    }
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = mathf::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    // The same value can still need new anchors, because the range may have changed: 5 moves from
    // the middle to a quarter when 0 to 10 becomes 0 to 20.
    if (v == value_) {
        updateRects();
        return;
    }
    value_ = v;
    updateRects();
    if (notify) onValueChanged.invoke(v);
}

float Slider::normalizedValue() const {
    // A range without width has no meaningful position, so the slider rests at its start.
    if (mathf::approximately(min_, max_)) return 0;
    return mathf::inverseLerp(min_, max_, value_);
}

void Slider::setNormalizedValue(float t) {
    if (std::isnan(t)) return;
    setValue(mathf::lerpUnclamped(min_, max_, mathf::clamp01(t)));
}

// Expresses the value as anchors, which are fractions of the parent, so the parts follow the track
// when it is resized.
void Slider::updateRects() {
    float t = normalizedValue();
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    // The fill grows from the starting end. At t = 0.25 its anchors run from 0 to 0.25 left to
    // right, and from 0.75 to 1 right to left.
    if (UiElement* fill = fillRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        float& lo = vertical ? mn.y : mn.x;
        float& hi = vertical ? mx.y : mx.x;
        if (reverse) {
            lo = 1 - t;
        } else {
            hi = t;
        }
        // refreshVisual() comes through here on each pass, so anchors that already fit are left
        // alone.
        if (fill->anchorMin() != mn || fill->anchorMax() != mx) fill->setAnchors(mn, mx);
    }
    if (UiElement* handle = handleRect.get()) {
        // Both anchors share one place along the track and span 0 to 1 across it, so the handle is
        // pinned at the value.
        float at = reverse ? 1 - t : t;
        Vec2 mn = vertical ? Vec2{0, at} : Vec2{at, 0};
        Vec2 mx = vertical ? Vec2{1, at} : Vec2{at, 1};
        if (handle->anchorMin() != mn || handle->anchorMax() != mx) handle->setAnchors(mn, mx);
    }
}

void Slider::setFromPointer(const PointerEvent& e) {
    // The track is the handle's or the fill's parent, else the slider itself.
    UiElement* area = nullptr;
    // The parent is measured because the anchors set in updateRects() are fractions of it.
    if (UiElement* h = handleRect.get()) area = h->parentElement();
    if (!area) {
        if (UiElement* f = fillRect.get()) area = f->parentElement();
    }
    if (!area) area = object().getComponent<UiElement>();
    if (!area) return;
    Vec2 local;
    if (!area->screenPointToLocalPoint(e.position, e.pressCamera, local)) return;
    Rect r = area->rect();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    float span = vertical ? r.height : r.width;
    if (span <= 0) return;
    // With a track from -100 to 100, a local x of 50 gives 150 / 200 = 0.75, or 0.25 when the
    // direction is reversed. Positions past the ends are clamped in setNormalizedValue().
    float t = vertical ? (local.y - r.y) / span : (local.x - r.x) / span;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    setNormalizedValue(t);
}

// The value jumps to the pressed place at once, without waiting for a drag. useDragThreshold is
// mutable, so it can be cleared through the const event.
void Slider::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    if (!isInteractable()) return;
    e.useDragThreshold = false;
    setFromPointer(e);
}

void Slider::onDrag(const PointerEvent& e) {
    if (isInteractable()) setFromPointer(e);
}

// direction, fillRect and handleRect are public fields that can change without a call, so the
// anchors are checked again here.
void Slider::refreshVisual(float dt) {
    Selectable::refreshVisual(dt);
    updateRects();
}

// ---------------------------------------------------------------- Dropdown

namespace {

// One row of an open list.
class DropdownItem : public Selectable {
public:
    Ref<Dropdown> owner;
    int index = 0;
    bool chosen = false;
    void onPointerClick(const PointerEvent&) override {
        // choose() destroys the list this row belongs to, so nothing may use the row after the
        // call.
        if (Dropdown* d = owner.get()) d->choose(index);
    }
    // Rows are see-through until pointed at; the chosen one keeps a faint mark.
    void refreshVisual(float) override {
        // Sets the graphic's own colour and skips the base version, so the ColorTint in colors has
        // no effect on rows.
        if (Graphic* g = targetGraphic.get()) {
            float a = isPressed() ? 0.45f : isHovered() ? 0.28f : chosen ? 0.16f : 0.0f;
            g->color = ui::skin().accent.withAlpha(a);
        }
    }
};

// Covers the screen behind an open list: a click elsewhere closes it.
class DropdownBlocker : public Component {
public:
    Ref<Dropdown> owner;
    void onPointerClick(const PointerEvent&) override {
        if (Dropdown* d = owner.get()) d->hide();
    }
};

}  // namespace

// Adding or clearing options leaves the caption as it was. Call refreshShownValue() afterwards:
// setValue(0) on a fresh dropdown returns early because value_ is already 0.
void Dropdown::addOptions(const std::vector<std::string>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
}

void Dropdown::addOption(std::string option) { options_.push_back(std::move(option)); }

void Dropdown::clearOptions() {
    options_.clear();
    value_ = 0;
}

void Dropdown::setValue(int v) { set(v, true); }
void Dropdown::setValueWithoutNotify(int v) { set(v, false); }

void Dropdown::set(int v, bool notify) {
    int count = static_cast<int>(options_.size());
    // With three options, 7 becomes 2 and -1 becomes 0; with none the value is 0.
    v = count > 0 ? mathf::clamp(v, 0, count - 1) : 0;
    if (v == value_) return;
    value_ = v;
    // The caption is updated before the listeners run, and also when they are not told.
    refreshShownValue();
    if (notify) onValueChanged.invoke(v);
}

void Dropdown::refreshShownValue() {
    Text* caption = captionText.get();
    if (!caption) return;
    caption->text = value_ >= 0 && value_ < static_cast<int>(options_.size()) ? options_[static_cast<size_t>(value_)]
                                                                              : std::string();
}

void Dropdown::onPointerClick(const PointerEvent&) {
    if (!isInteractable()) return;
    if (isExpanded()) {
        hide();
    } else {
        show();
    }
}

// Closing comes first, so listeners find isExpanded() false. Picking the current option just
// closes the list.
void Dropdown::choose(int index) {
    hide();
    setValue(index);
}

void Dropdown::show() {
    if (isExpanded() || options_.empty()) return;
    auto* self = object().getComponent<UiElement>();
    Canvas* root = nullptr;
    // The walk does not stop at the first canvas, so root ends up as the outermost one, whose sort
    // order and screen size are used below.
    for (SceneObject* o = &object(); o; o = o->parent()) {
        if (auto* c = o->getComponent<Canvas>()) root = c;
    }
    if (!self || !root) {
        Log::warning("Dropdown \"{}\" is not on a canvas; its list cannot open", object().name);
        return;
    }
    const ui::Skin& s = ui::skin();
    World& w = world();
    // Both parts are children of the dropdown, so they go with it, but each is a canvas of its
    // own sorted over everything else.
    SceneObject& blockerObj = w.createObject(object().name + " blocker", &object());
    auto& blockerCanvas = blockerObj.addComponent<Canvas>();
    blockerCanvas.overrideSorting = true;
    // One below the list's 30000, so rows are sorted above the blocker and the blocker above the
    // root canvas.
    blockerCanvas.sortOrder = root->sortOrder + 29999;
    blockerCanvas.setSizeDelta({1e6f, 1e6f});
    blockerObj.addComponent<TouchCatcher>();
    blockerObj.addComponent<DropdownBlocker>().owner = Ref<Dropdown>(this);
    blocker_ = blockerObj.ref();

    const float pad = 8;
    float height = itemHeight * static_cast<float>(options_.size()) + pad * 2;
    // Open downward unless that leaves the screen and upward has more room.
    Vec2 corners[4];
    self->worldCorners(corners);
    // Turns the list's height from canvas units into pixels. Five rows need 5 * 56 + 16 = 296
    // units, or 444 pixels at scale 1.5; with 300 below and 696 above, the list opens upward.
    float scale = std::max(1e-4f, std::fabs(object().lossyScale().y));
    float roomBelow = corners[0].y, roomAbove = root->screenSize().y - corners[3].y;
    bool below = height * scale <= roomBelow || roomBelow >= roomAbove;

    SceneObject& listObj = w.createObject(object().name + " list", &object());
    auto& listCanvas = listObj.addComponent<Canvas>();
    listCanvas.overrideSorting = true;
    listCanvas.sortOrder = root->sortOrder + 30000;
    // The list is anchored to the dropdown's near edge with its pivot on the facing side, so it
    // grows away from it, as wide as the dropdown and 4 units off.
    listCanvas.setAnchors(below ? Vec2{0, 0} : Vec2{0, 1}, below ? Vec2{1, 0} : Vec2{1, 1});
    listCanvas.setPivot(below ? Vec2{0.5f, 1} : Vec2{0.5f, 0});
    listCanvas.setSizeDelta({0, height});
    listCanvas.setAnchoredPosition({0, below ? -4.0f : 4.0f});
    auto& listImage = listObj.addComponent<UiImage>();
    listImage.sprite = s.roundedSmall;
    listImage.color = s.panel.withAlpha(0.98f);
    listObj.addComponent<Outline>().effectColor = Color{0, 0, 0, 0.35f};
    list_ = listObj.ref();

    for (size_t i = 0; i < options_.size(); ++i) {
        SceneObject& row = w.createObject("Item " + std::to_string(i), &listObj);
        auto& rowRect = row.addComponent<UiElement>();
        rowRect.setAnchors({0, 1}, {1, 1});
        rowRect.setPivot({0.5f, 1});
        rowRect.setSizeDelta({-pad * 2, itemHeight});
        // Rows hang from the list's top: the third one (i = 2) starts at -8 - 112 = -120.
        rowRect.setAnchoredPosition({0, -pad - itemHeight * static_cast<float>(i)});
        auto& rowImage = row.addComponent<UiImage>();
        rowImage.sprite = s.roundedSmall;
        bool chosen = static_cast<int>(i) == value_;
        auto& item = row.addComponent<DropdownItem>();
        item.chosen = chosen;
        item.owner = Ref<Dropdown>(this);
        item.index = static_cast<int>(i);
        item.targetGraphic = Ref<Graphic>(&rowImage);

        SceneObject& label = w.createObject("Label", &row);
        label.addComponent<UiElement>().stretchToParent({48, 12, 0, 0});
        auto& t = label.addComponent<Text>();
        t.text = options_[i];
        t.fontSize = listFontSize;
        t.color = s.text;
        t.wrap = false;
        t.alignment = TextAnchor::MiddleLeft;

        if (chosen) {
            SceneObject& mark = w.createObject("Checkmark", &row);
            auto& markRect = mark.addComponent<UiElement>();
            markRect.setAnchors({0, 0.5f}, {0, 0.5f});
            markRect.setSizeDelta({26, 26});
            markRect.setAnchoredPosition({24, 0});
            auto& markImage = mark.addComponent<UiImage>();
            markImage.sprite = s.checkmark;
            markImage.color = s.accent;
            markImage.raycastTarget = false;
        }
    }
}

// Harmless when already closed, as both references are then empty. Resetting them makes
// isExpanded() false at once, so show() may follow directly.
void Dropdown::hide() {
    if (SceneObject* l = list_.get()) world().destroy(*l);
    if (SceneObject* b = blocker_.get()) world().destroy(*b);
    list_.reset();
    blocker_.reset();
}

// The list and blocker are objects of their own, so they have to be removed here rather than stay
// open over a disabled dropdown.
void Dropdown::onDisable() {
    Selectable::onDisable();
    hide();
}

void Dropdown::onDestroy() { hide(); }

}  // namespace engine
