/*
 * Builds canvases and widgets as trees of scene objects, then hands back the component the caller
 * will work with. Every widget object goes through createElement, which parents it and gives it a
 * layer and a rectangle; images, texts and controls are added on top of that. The composite
 * widgets stretch or pin their children to the root, so these follow when it is resized, and link
 * the parts to the control through Ref fields. Sprites and colours are read from the skin while
 * building. No state is kept here between calls.
 */
#include "engine/ui/widgets.h"

#include "engine/core/world.h"

namespace engine::ui {

namespace {

UiElement& element(SceneObject& o, Vec2 size) {
    auto& e = o.addComponent<UiElement>();
    e.setSizeDelta(size);
    return e;
}

}  // namespace

// Creates a root object without a parent. The canvas is fitted to the current display size here,
// before anything is placed on it.
Canvas& createCanvas(World& world, std::string name, int sortOrder) {
    SceneObject& o = world.createObject(std::move(name));
    o.setLayer(5);  // "UI"
    auto& c = o.addComponent<Canvas>();
    c.sortOrder = sortOrder;
    c.fitToScreen(world.display().width, world.display().height);
    return c;
}

// Both anchors share one point, so the size delta is the element's actual size. With the pivot
// there too, anchor {1, 0.5} and position {-20, 0} put the right edge 20 units inside the parent's
// right edge, centred vertically.
void place(UiElement& e, Vec2 anchor, Vec2 position) {
    e.setAnchors(anchor, anchor);
    e.setPivot(anchor);
    e.setAnchoredPosition(position);
}

UiElement& createElement(SceneObject& parent, std::string name, Vec2 size) {
    SceneObject& o = parent.world().createObject(std::move(name), &parent);
    // The layer is copied from the parent, so a whole widget tree takes the layer its canvas was
    // given.
    o.setLayer(parent.layer());
    return element(o, size);
}

UiImage& createImage(SceneObject& parent, std::string name, Vec2 size, Sprite sprite, Color color) {
    SceneObject& o = createElement(parent, std::move(name), size).object();
    auto& img = o.addComponent<UiImage>();
    img.sprite = std::move(sprite);
    img.color = color;
    return img;
}

UiImage& createPanel(SceneObject& parent, std::string name, Vec2 size) {
    const Skin& s = skin();
    UiImage& img = createImage(parent, std::move(name), size, s.roundedLarge, s.panel);
    auto& rim = img.object().addComponent<Outline>();
    rim.effectColor = s.panelBorder;
    rim.effectDistance = {1.5f, -1.5f};
    return img;
}

Text& createText(SceneObject& parent, std::string name, std::string text, Vec2 size, float fontSize,
                 TextAnchor alignment) {
    SceneObject& o = createElement(parent, std::move(name), size).object();
    auto& t = o.addComponent<Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.alignment = alignment;
    t.color = skin().text;
    return t;
}

// The background image sits on the button's own object, so the returned component's object is also
// the one to place. Label size follows the height up to a cap: a height of 60 gives 25.2, the
// default 84 would give 35.28 and is held at 34.
Button& createButton(SceneObject& parent, std::string name, std::string label, Vec2 size) {
    const Skin& s = skin();
    UiImage& bg = createImage(parent, std::move(name), size, s.roundedSmall, s.button);
    SceneObject& o = bg.object();
    auto& b = o.addComponent<Button>();
    b.targetGraphic = Ref<Graphic>(&bg);
    Text& t = createText(o, "Label", std::move(label), size, std::min(size.y * 0.42f, 34.0f));
    t.bold = true;
    t.wrap = false;
    t.object().getComponent<UiElement>()->stretchToParent({12, 12, 0, 0});
    return b;
}

Toggle& createToggle(SceneObject& parent, std::string name, std::string label, Vec2 size, bool on) {
    const Skin& s = skin();
    SceneObject& o = createElement(parent, std::move(name), size).object();
    // The root has no image of its own; the catcher makes the gap between box and label pressable
    // too.
    o.addComponent<TouchCatcher>();
    auto& toggle = o.addComponent<Toggle>();
    float box = size.y;
    UiImage& bg = createImage(o, "Background", {box, box}, s.roundedSmall, s.track);
    place(*bg.object().getComponent<UiElement>(), {0, 0.5f}, {0, 0});
    auto& rim = bg.object().addComponent<Outline>();
    rim.effectColor = s.panelBorder;
    rim.effectDistance = {1.5f, -1.5f};
    UiImage& mark = createImage(bg.object(), "Checkmark", {box, box}, s.checkmark, s.fill);
    // The inset scales with the box: at 56 it is 7.84 a side, leaving a mark of 40.32.
    mark.object().getComponent<UiElement>()->stretchToParent({box * 0.14f, box * 0.14f, box * 0.14f, box * 0.14f});
    mark.raycastTarget = false;
    Text& t = createText(o, "Label", std::move(label), size, std::min(size.y * 0.5f, 30.0f), TextAnchor::MiddleLeft);
    t.wrap = false;
    // The label starts 16 units right of the square box, at 72 for a height of 56.
    t.object().getComponent<UiElement>()->stretchToParent({box + 16, 0, 0, 0});
    toggle.targetGraphic = Ref<Graphic>(&bg);
    toggle.graphic = Ref<Graphic>(&mark);
    toggle.setIsOnWithoutNotify(on);
    return toggle;
}

Slider& createSlider(SceneObject& parent, std::string name, Vec2 size, float min, float max, float value) {
    const Skin& s = skin();
    SceneObject& o = createElement(parent, std::move(name), size).object();
    o.addComponent<TouchCatcher>();
    auto& slider = o.addComponent<Slider>();
    float h = size.y;
    // A height of 44 gives a band of 15.84; below about 16.7 the minimum of 6 takes over.
    float band = std::max(6.0f, h * 0.36f);

    UiImage& track = createImage(o, "Background", {0, band}, s.roundedSmall, s.track);
    auto* trackRect = track.object().getComponent<UiElement>();
    trackRect->setAnchors({0, 0.5f}, {1, 0.5f});
    // The anchors span the parent's width, so a width delta of 0 means full width.
    trackRect->setSizeDelta({0, band});
    track.borderScale = 0.5f;

    // Fill and handle share an area inset by half a handle, so the handle's centre marks the value.
    UiElement& fillArea = createElement(o, "Fill Area", {0, band});
    fillArea.setAnchors({0, 0.5f}, {1, 0.5f});
    // A delta of -h takes half a handle off each end: 420 by 44 leaves 376 units of travel.
    fillArea.setSizeDelta({-h, band});
    UiImage& fill = createImage(fillArea.object(), "Fill", {0, 0}, s.roundedSmall, s.fill);
    fill.borderScale = 0.5f;
    auto* fillRect = fill.object().getComponent<UiElement>();
    fillRect->setAnchors({0, 0}, {0, 1});
    // The fill is h / 2 wider than its anchors span and shifted left by half of that, so with a
    // centred pivot it reaches back over the inset to the track's left end. At h = 44 it is 22
    // wide, centred on -11, even when the anchors coincide.
    fillRect->setSizeDelta({h * 0.5f, 0});
    fillRect->setAnchoredPosition({-h * 0.25f, 0});

    UiElement& handleArea = createElement(o, "Handle Slide Area", {0, 0});
    handleArea.stretchToParent({h * 0.5f, h * 0.5f, 0, 0});
    UiImage& handle = createImage(handleArea.object(), "Handle", {h, 0}, s.disc, s.handle);
    auto* handleRect = handle.object().getComponent<UiElement>();
    handleRect->setAnchors({0, 0}, {0, 1});
    // Width h and the full height h keep the disc round.
    handleRect->setSizeDelta({h, 0});
    auto& shade = handle.object().addComponent<Outline>();
    shade.effectColor = Color{0, 0, 0, 0.22f};
    shade.effectDistance = {1.5f, -1.5f};

    slider.targetGraphic = Ref<Graphic>(&handle);
    slider.fillRect = Ref<UiElement>(fillRect);
    slider.handleRect = Ref<UiElement>(handleRect);
    // The range goes in before the value, so the value is applied against the final limits, and
    // after the rectangles are linked.
    slider.setMinValue(min);
    slider.setMaxValue(max);
    slider.setValueWithoutNotify(value);
    return slider;
}

Dropdown& createDropdown(SceneObject& parent, std::string name, std::vector<std::string> options, Vec2 size) {
    const Skin& s = skin();
    UiImage& bg = createImage(parent, std::move(name), size, s.roundedSmall, s.buttonSecondary);
    SceneObject& o = bg.object();
    auto& rim = o.addComponent<Outline>();
    rim.effectColor = s.panelBorder;
    rim.effectDistance = {1.5f, -1.5f};
    auto& d = o.addComponent<Dropdown>();
    d.targetGraphic = Ref<Graphic>(&bg);
    Text& caption = createText(o, "Label", "", size, std::min(size.y * 0.44f, 30.0f), TextAnchor::MiddleLeft);
    caption.wrap = false;
    // The right inset of 56 clears the caret, which takes 22 units plus its 20 offset, and leaves
    // a gap of 14.
    caption.object().getComponent<UiElement>()->stretchToParent({20, 56, 0, 0});
    d.listFontSize = caption.fontSize;
    // List rows are a little lower than the field, 54.4 for a height of 64, but at least 40 to
    // stay easy to press.
    d.itemHeight = std::max(size.y * 0.85f, 40.0f);
    UiImage& caret = createImage(o, "Arrow", {22, 22}, s.caret, s.textDim);
    place(*caret.object().getComponent<UiElement>(), {1, 0.5f}, {-20, 0});
    caret.raycastTarget = false;
    d.captionText = Ref<Text>(&caption);
    d.addOptions(options);
    d.setValueWithoutNotify(0);
    // Comes after the caption, options and value are set, since the caption was created empty.
    d.refreshShownValue();
    return d;
}

// Returns the inner fill, not the root: to place or resize the bar, use the parent of the returned
// image's object. Both images ignore pointers, so a bar does not block what lies beneath it.
UiImage& createBar(SceneObject& parent, std::string name, Vec2 size, Color fillColor) {
    const Skin& s = skin();
    UiImage& bg = createImage(parent, std::move(name), size, s.roundedSmall, s.track);
    // The shorter side sets the margin: 300 by 40 gives 4.8, so the fill measures 290.4 by 30.4.
    float inset = std::max(2.0f, std::min(size.x, size.y) * 0.12f);
    UiImage& fill = createImage(bg.object(), "Fill", size, s.roundedSmall, fillColor);
    fill.object().getComponent<UiElement>()->stretchToParent({inset, inset, inset, inset});
    fill.fillMethod = FillMethod::Horizontal;
    fill.fillOrigin = FillOrigin::Left;
    fill.raycastTarget = false;
    bg.raycastTarget = false;
    return fill;
}

TouchCatcher& createTouchCatcher(SceneObject& parent, std::string name, Vec2 size) {
    SceneObject& o = createElement(parent, std::move(name), size).object();
    return o.addComponent<TouchCatcher>();
}

}  // namespace engine::ui
