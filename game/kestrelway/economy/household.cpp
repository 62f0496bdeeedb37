/*
 * Builds the home side of the town: spaces where furniture and posters may go, the shop and
 * inventory lists, the placing controls, the tool panel and the phone buttons. A layout of areas
 * and wall faces becomes colliders first, since the placing mask is then made from the same layer
 * names. Managers are created next and given templates, containers and buttons, so later presses
 * reach them through checked references. Small components that run in lateUpdate lay out cells,
 * show the empty note and mirror phone hints. Finally, static hooks on the screen and the game
 * manager are pointed at the managers, which are looked up at call time.
 */
#include "game/kestrelway/economy/household.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/textures.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/frontend/button_click_sound.h"
#include "game/frontend/fit_width.h"
#include "game/frontend/ui_look.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/equipment_aim.h"
#include "game/kestrelway/economy/equipment_catalogue.h"
#include "game/kestrelway/economy/mechanic_selection_manager.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/screen/town_screen.h"

#include <algorithm>
#include <cmath>

namespace Kestrelway {

using engine::Color;
using engine::SceneObject;
using engine::UiElement;
using engine::Vec2;
using engine::Vec3;
namespace ui = engine::ui;
using Icon = engine::textures::Icon;

namespace {

namespace look {
constexpr Color card = Color::rgb8(30, 36, 48, 240);
constexpr Color cardHi = Color::rgb8(44, 52, 68, 245);
constexpr Color text = Color::rgb8(240, 243, 248);
constexpr Color textDim = Color::rgb8(176, 186, 200);
constexpr Color main = Color::rgb8(240, 132, 40);
constexpr Color second = Color::rgb8(60, 120, 220);
constexpr Color neutral = Color::rgb8(70, 78, 94);
constexpr Color success = Color::rgb8(56, 170, 96);
constexpr Color gold = Color::rgb8(250, 204, 66);
constexpr Color exp = Color::rgb8(150, 120, 250);
constexpr Color panel = Color::rgb8(20, 24, 33, 246);
}  // namespace look

// Both overloads dereference the lookup directly, so pass only objects that already carry a
// UiElement, such as those made by the ui helpers.
UiElement& rectOf(engine::Component& c) { return *c.object().getComponent<UiElement>(); }
UiElement& rectOf(SceneObject& o) { return *o.getComponent<UiElement>(); }

// Labels take no raycasts, so a press on the words goes to the button or panel beneath them.
// Callers that need one unbroken line switch wrap off on the returned text.
engine::Text& label(SceneObject& parent, const char* name, std::string text, Vec2 size, float fontSize,
                    engine::TextAnchor alignment, Color color = look::text, bool bold = false) {
    engine::Text& t = ui::createText(parent, name, std::move(text), size, fontSize, alignment);
    t.color = color;
    t.bold = bold;
    t.raycastTarget = false;
    return t;
}

// The caption grows with the button's height but stops at 30: a 60-high tab gets 24, while an
// 80-high close button would get 32 and is held to 30. The created object must carry a UiImage,
// because its colour is set without a check.
engine::Button& button(SceneObject& parent, const char* name, const char* caption, Vec2 size, Color color,
                       Campaign::ButtonClickSound* click, std::function<void()> action) {
    engine::Button& b = ui::createButton(parent, name, caption, size);
    b.object().getComponent<engine::UiImage>()->color = color;
    if (engine::Text* l = b.label()) l->fontSize = std::min(30.0f, size.y * 0.4f);
    game::frontend::BindClick(b, click);
    b.onClick.addListener(std::move(action));
    return b;
}

// Lays its active children out in rows of equal cells, as many to a row as fit its width.
class CellGrid : public engine::Component {
public:
    // Callers with other entry sizes overwrite cell and gap right after adding the component. The
    // width is divided by cell.x + gap, so that sum has to stay above zero.
    Vec2 cell{260, 180};
    float gap = 16;
    // The layout is worked out again on every call, so entries that are added, hidden or destroyed
    // need no notice to the grid: the rest close up by themselves.
    void lateUpdate() override {
        auto* own = object().getComponent<UiElement>();
        if (!own) return;
        const float width = own->size().x;
        // The last cell in a row needs no gap after it, so one gap is added to the width before
        // dividing. With the defaults, a width of 812 gives 828 / 276 = 3 columns and 760 gives 2.
        // The lower bound of 1 keeps a narrow or still unsized parent from causing a division by
        // zero in the row calculation.
        const int columns = std::max(1, int((width + gap) / (cell.x + gap)));
        const float used = float(columns) * cell.x + float(columns - 1) * gap;
        // Counts placed cells, not children, so a skipped child leaves no hole in the rows.
        int i = 0;
        for (SceneObject* child : object().children()) {
            if (!child->activeSelf() || child->isDestroyed()) continue;
            auto* r = child->getComponent<UiElement>();
            if (!r) continue;
            const int row = i / columns, col = i % columns;
            // Anchored to the parent's top centre with its pivot at the cell's own top left
            // corner, so the position below is that corner measured from the middle of the top
            // edge. Two default columns use 536, which puts their left edges at -268 and 8; the
            // second row starts at -196.
            r->setAnchors({0.5f, 1}, {0.5f, 1});
            r->setPivot({0, 1});
            r->setSizeDelta(cell);
            r->setAnchoredPosition({-used * 0.5f + float(col) * (cell.x + gap), -float(row) * (cell.y + gap)});
            ++i;
        }
    }
};

// Shows its note only while no entry of the list it watches is shown.
class EmptyNote : public engine::Component {
public:
    // The containers whose children count as entries. Several can be watched, because tabs show
    // one container at a time.
    std::vector<engine::Ref<SceneObject>> lists;
    engine::Ref<SceneObject> note;
    void lateUpdate() override {
        bool any = false;
        for (const auto& l : lists) {
            // A container on a hidden tab is passed over even when it has entries, so the note
            // answers for the tab in view.
            if (!l || !l->activeInHierarchy()) continue;
            for (SceneObject* c : l->children()) any = any || (c->activeSelf() && !c->isDestroyed());
        }
        // The two flags are equal exactly when the note is in the wrong state: shown beside
        // entries, or hidden with none. Testing that first means setActive is called only on a
        // change.
        if (note && note->activeSelf() == any) note->setActive(!any);
    }
};

// Shown exactly while another object is (a phone's button beside the hint it stands for).
class ShownWith : public engine::Component {
public:
    // Holds only the link; ShownWithWatcher reads it and does the switching. An empty link counts
    // as hidden.
    engine::Ref<SceneObject> source;
};

// A hidden button runs nothing, so a watcher on the HUD keeps each in step with its source.
class ShownWithWatcher : public engine::Component {
public:
    // Each follower needs a ShownWith of its own; one without it, or one that is gone, is skipped.
    std::vector<engine::Ref<SceneObject>> followers;
    void lateUpdate() override {
        for (const auto& f : followers) {
            SceneObject* o = f.get();
            auto* w = o ? o->getComponent<ShownWith>() : nullptr;
            if (!w) continue;
            SceneObject* s = w->source.get();
            // Reads the source's own switch, not whether its parents are shown. Followers sit
            // under the same HUD panel as the watcher, so hiding that panel hides them without any
            // change here.
            const bool shown = s && s->activeSelf();
            if (o->activeSelf() != shown) o->setActive(shown);
        }
    }
};

engine::ImageRef flatIcon(Icon shape, Color color) { return engine::textures::icon(shape, 64, color); }

// The entry of the shop and inventory lists.
engine::ObjectTemplate entryTemplate(Campaign::ButtonClickSound* click) {
    engine::ObjectTemplate t;
    t.name = "Equipment Entry";
    // The three pictures are drawn once here and captured by value, so every entry built from the
    // template reuses them and the build function does not depend on locals that are gone by the
    // time it runs.
    const engine::Sprite coin(game::frontend::CoinImage());
    const engine::Sprite box(flatIcon(Icon::Square, look::success));
    const engine::Sprite star(flatIcon(Icon::Star, look::exp));
    t.build = [click, coin, box, star](SceneObject& o) {
        auto& rect = o.addComponent<UiElement>();
        // Same as CellGrid's default cell, which overwrites this size once the entry sits in a
        // list. The offsets below are measured for 260 by 180, so change the two together.
        rect.setSizeDelta({260, 180});
        auto& bg = o.addComponent<engine::UiImage>();
        bg.sprite = ui::skin().roundedSmall;
        bg.color = look::cardHi;
        auto& press = o.addComponent<engine::Button>();
        game::frontend::BindClick(press, click);
        auto& entry = o.addComponent<EquipmentScript>();
        // The press listener keeps a checked reference instead of a bare pointer, so a press does
        // nothing if the entry script is gone.
        engine::Ref<EquipmentScript> self = &entry;
        press.onClick.addListener([self] {
            if (EquipmentScript* e = self.get()) e->Interact();
        });
        entry.ImageSpriteCoin = coin;
        entry.ImageSpriteInventory = box;

        // Picture top left with the action under it; name, price and experience beside them.
        engine::UiImage& frame = ui::createImage(o, "Frame", {100, 100}, ui::skin().roundedSmall, Color::rgb8(236, 228, 210));
        // Everything on the entry ignores raycasts except its background, so the whole card acts
        // as one button.
        frame.raycastTarget = false;
        ui::place(rectOf(frame), {0, 1}, {10, -10});
        engine::UiImage& pic = ui::createImage(frame.object(), "Image", {90, 90}, {}, Color::white());
        pic.raycastTarget = false;
        pic.preserveAspect = true;
        ui::place(rectOf(pic), {0.5f, 0.5f}, {0, 0});
        entry.Image = &pic;

        engine::Text& name = label(o, "Text_Name", "", {136, 62}, 20, engine::TextAnchor::UpperLeft, look::text, true);
        // The text column starts at 118: the picture's inset of 10, its width of 100 and a gap of
        // 8. With 136 of width it ends at 254, just inside the 260-wide card.
        ui::place(rectOf(name), {0, 1}, {118, -12});
        entry.Text_Name = &name;

        engine::UiImage& money = ui::createImage(o, "Image_Money", {28, 28}, coin, Color::white());
        money.raycastTarget = false;
        ui::place(rectOf(money), {0, 0}, {118, 58});
        entry.Image_Money = &money;
        engine::Text& price = label(o, "Text_Money", "", {110, 34}, 18, engine::TextAnchor::MiddleLeft, look::gold, true);
        // A long price runs on past its box on one line; wrapped, it would spill over the
        // experience row below.
        price.wrap = false;
        ui::place(rectOf(price), {0, 0}, {149, 55});
        entry.Text_Money = &price;

        engine::UiImage& xp = ui::createImage(o, "Image_Experience", {26, 26}, star, Color::white());
        xp.raycastTarget = false;
        ui::place(rectOf(xp), {0, 0}, {119, 17});
        entry.Image_Experience = &xp;
        engine::Text& need = label(o, "Text_Experience", "", {104, 34}, 20, engine::TextAnchor::MiddleLeft, look::exp);
        ui::place(rectOf(need), {0, 0}, {152, 13});
        entry.Text_Experience = &need;

        // Only looks like a button. The press belongs to the card, and the entry gets this image
        // and its label so it can show what that press does.
        engine::UiImage& action = ui::createImage(o, "Action", {100, 50}, ui::skin().roundedSmall, look::main);
        action.raycastTarget = false;
        ui::place(rectOf(action), {0, 0}, {10, 10});
        entry.Text_Action = &label(action.object(), "Label", "", {100, 50}, 20, engine::TextAnchor::MiddleCenter, look::text, true);
        entry.Image_Action = &action;
    };
    return t;
}

// An entry of the food-and-drink list: icon, name and count; using it eats or drinks one.
engine::ObjectTemplate foodEntryTemplate(Campaign::ButtonClickSound* click) {
    engine::ObjectTemplate t;
    t.name = "FoodDrink Entry";
    t.build = [click](SceneObject& o) {
        auto& rect = o.addComponent<UiElement>();
        // Matches the cell set on the food container's grid at the end of the tool section; the
        // grid applies its own cell size, so these offsets rely on both staying at 196 by 56.
        rect.setSizeDelta({196, 56});
        auto& bg = o.addComponent<engine::UiImage>();
        bg.sprite = ui::skin().roundedSmall;
        bg.color = Color::rgb8(16, 20, 28, 215);
        auto& press = o.addComponent<engine::Button>();
        game::frontend::BindClick(press, click);
        auto& consume = o.addComponent<FoodDrinkConsume>();
        // As in the equipment entry, the listener checks that its script still exists before
        // eating or drinking.
        engine::Ref<FoodDrinkConsume> self = &consume;
        press.onClick.addListener([self] {
            if (FoodDrinkConsume* c = self.get()) c->Consume();
        });
        engine::UiImage& icon = ui::createImage(o, "image", {40, 40}, {}, Color::white());
        icon.raycastTarget = false;
        ui::place(rectOf(icon), {0, 0.5f}, {8, 0});
        consume.image = &icon;
        engine::Text& name = label(o, "text_name", "", {100, 40}, 20, engine::TextAnchor::MiddleLeft);
        ui::place(rectOf(name), {0, 0.5f}, {54, 0});
        consume.text_name = &name;
        engine::Text& amount = label(o, "text_amount", "", {40, 40}, 22, engine::TextAnchor::MiddleRight, look::gold, true);
        ui::place(rectOf(amount), {1, 0.5f}, {-10, 0});
        consume.text_amount = &amount;
    };
    return t;
}

// The puff where a piece is placed or repaired.
engine::ObjectTemplate buildPuff() {
    engine::ObjectTemplate t;
    t.name = "Build Puff";
    t.build = [](SceneObject& o) {
        // A single burst: the rate is zero, so all 26 particles come at once and nothing follows
        // them.
        auto& dust = o.addComponent<engine::ParticleEffect>();
        dust.looping = false;
        dust.duration = 0.6f;
        dust.burstCount = 26;
        dust.rateOverTime = 0;
        dust.startLifetime = {0.5f, 0.9f};
        dust.startSpeed = {0.8f, 1.8f};
        dust.startSize = {0.12f, 0.24f};
        dust.endSize = 2.2f;
        dust.startColor = Color::rgb8(238, 226, 200, 220);
        dust.endColor = Color{1, 1, 1, 0};
        dust.shape = engine::EmitterShape::Sphere;
        dust.shapeRadius = 0.2f;
        dust.drag = 2.0f;
        // Particles are simulated in world space, so they stay where they were released even if
        // the puff object moves.
        dust.space = engine::SimulationSpace::World;
        dust.destroyWhenFinished = true;
        // The sparkles need their own object for a second effect. As a child of the puff they
        // appear at the same spot and are removed with it.
        SceneObject& s = engine::World::current()->createObject("Sparkles", &o);
        auto& sparkle = s.addComponent<engine::ParticleEffect>();
        sparkle.looping = false;
        sparkle.duration = 0.5f;
        sparkle.burstCount = 16;
        sparkle.rateOverTime = 0;
        sparkle.startLifetime = {0.3f, 0.6f};
        sparkle.startSpeed = {1.5f, 3.0f};
        sparkle.startSize = {0.04f, 0.07f};
        sparkle.startColor = Color::rgb8(255, 226, 120);
        sparkle.endColor = Color{1, 1, 1, 0};
        sparkle.shape = engine::EmitterShape::Sphere;
        sparkle.gravity = 0.5f;
        sparkle.blend = engine::BlendMode::Additive;
        sparkle.space = engine::SimulationSpace::World;
        sparkle.destroyWhenFinished = true;
        // Removes the puff and its child after 2 seconds in any case. The dust can last at most
        // 0.6 + 0.9 = 1.5 seconds, so the limit does not cut it short.
        engine::World::current()->destroy(o, 2.0f);
    };
    return t;
}

// Segments of [from, to] clear of the openings (centre, width), at least `least` long.
std::vector<std::pair<float, float>> clearRuns(float from, float to, std::vector<std::pair<float, float>> openings,
                                               float least = 0.6f) {
    // The sweep below goes from low to high, so the openings must be in order of their centres.
    // They are taken by value, which leaves the caller's list unsorted.
    std::sort(openings.begin(), openings.end());
    std::vector<std::pair<float, float>> runs;
    float cursor = from;
    for (const auto& [c, w] : openings) {
        // Every opening is widened by 0.06 on both sides. For a wall from -1.4 to 2.9 with an
        // opening at 0.9, 1.2 wide, the gap is 0.24 to 1.56, leaving runs of 1.64 and 1.34.
        const float a = c - w * 0.5f - 0.06f, b = c + w * 0.5f + 0.06f;
        // Also drops overlapping openings: when one starts before the cursor the difference is
        // negative and no run is added.
        if (a - cursor >= least) runs.push_back({cursor, a});
        // Openings can lie inside one another. One at 1.0, 1.3 wide, ends at 1.71, and one at 1.5,
        // 0.2 wide, at 1.66; without the maximum the cursor would step back and the next run would
        // begin inside the first opening.
        cursor = std::max(cursor, b);
    }
    // The stretch after the last opening, or the whole wall when there are none, under the same
    // least length.
    if (to - cursor >= least) runs.push_back({cursor, to});
    return runs;
}

}  // namespace

HouseholdLayout HeroHouseLayout() {
    // The house's walls run on the centre lines x = -6.5 and 6.5, z = -6 and 3, 0.2 thick, with
    // the hall wall at z = -1.5 and the kitchen and bathroom walls at x = 1.5.
    HouseholdLayout l;
    // Half is half a wall's thickness, the distance from a wall's centre line to its surface.
    const float floor = kHouseFloorHeight, top = floor + 3.0f, half = 0.1f;
    l.floorHeight = floor;
    // One volume over all the rooms. It reaches x = -6.38 to 6.38 and z = -5.88 to 2.88, which is
    // 0.02 short of the outside walls' inner surfaces, and stands from the floor up to 2.4 above
    // it.
    l.areas.push_back({{0, floor + 1.2f, -1.5f}, {12.76f, 2.4f, 8.76f}});
    // Faces start 0.25 above the floor and end 0.15 below the wall's top, so each is 2.6 high.
    const float y0 = floor + 0.25f, y1 = top - 0.15f;
    const float faceOut = 0.002f;  // the face's room side, just proud of the wall
    const float depth = 0.02f;
    // A face along x at wall line z = at, seen from the side `side` (+1: from +z).
    const auto alongX = [&](float at, float side, float from, float to, std::vector<std::pair<float, float>> openings) {
        // One face for each clear run, so a door or window splits a wall into separate faces and
        // nothing can hang across it.
        for (auto [a, b] : clearRuns(from, to, std::move(openings))) {
            // For the wall at z = 3 seen from inside, side is -1: the surface is at 2.898, in
            // front of the wall's own at 2.9, and the box's centre at 2.908. The thin box
            // therefore lies mostly within the wall, with only its room side showing.
            const float surface = at + side * (half + faceOut);
            // The size is in the box's own axes, thickness on x and length on z, so a quarter turn
            // either way lays the length along the world's x.
            l.walls.push_back({{(a + b) * 0.5f, (y0 + y1) * 0.5f, surface - side * depth * 0.5f},
                               {depth, y1 - y0, b - a},
                               side > 0 ? 90.0f : 270.0f});
        }
    };
    const auto alongZ = [&](float at, float side, float from, float to, std::vector<std::pair<float, float>> openings) {
        for (auto [a, b] : clearRuns(from, to, std::move(openings))) {
            const float surface = at + side * (half + faceOut);
            // Here the length already runs along z, and the yaw only picks the side: at 180 the
            // box's own -x points to world +x, at 0 it stays at -x. In both cases that side looks
            // into the room, so anything reading a face's direction can rely on it.
            l.walls.push_back({{surface - side * depth * 0.5f, (y0 + y1) * 0.5f, (a + b) * 0.5f},
                               {depth, y1 - y0, b - a},
                               side > 0 ? 180.0f : 0.0f});
        }
    };
    // Outside walls, seen from inside.
    alongX(3.0f, -1, -6.4f, 6.4f, {{-2.0f, 1.2f}, {-4.6f, 1.5f}, {1.0f, 1.3f}, {4.2f, 1.5f}, {1.5f, 0.2f}});
    // The 0.2-wide entry at 1.5 is no door but the end of the inner wall that meets this one, so
    // no face runs through the joint. This wall yields four faces: -6.4 to -4.36, -2.84 to 1.34,
    // 1.66 to 3.24 and 4.36 to 6.4.
    alongX(-6.0f, 1, -6.4f, 6.4f, {{-3.6f, 1.4f}, {3.8f, 1.0f}, {1.5f, 0.2f}});
    // For the two side walls the 0.2-wide entry at -1.5 is the hall wall's end.
    alongZ(-6.5f, 1, -5.9f, 2.9f, {{0.8f, 1.4f}, {-3.8f, 1.3f}, {-1.5f, 0.2f}});
    alongZ(6.5f, -1, -5.9f, 2.9f, {{0.8f, 1.3f}, {-4.0f, 1.0f}, {-1.5f, 0.2f}});
    // The hall wall from both sides, the kitchen and bathroom walls from both sides.
    for (float side : {-1.0f, 1.0f}) {
        alongX(-1.5f, side, -6.4f, 6.4f, {{-3.0f, 1.1f}, {4.0f, 1.0f}, {1.5f, 0.2f}});
        // The kitchen wall begins at -1.4, the hall wall's surface on that side: -1.5 plus half
        // its thickness. The bathroom wall ends at -1.6 for the same reason.
        alongZ(1.5f, side, -1.4f, 2.9f, {{0.9f, 1.2f}});
        // With no openings this gives one unbroken face 4.3 long on each side.
        alongZ(1.5f, side, -5.9f, -1.6f, {});
    }
    return l;
}

// Turns the layout into invisible colliders under one root. Tags and layers carry the meaning:
// "Shop" marks the allowed volume, "Wall" a face for posters, and the two layers are what the
// inventory's mask selects.
void BuildHouseholdSpaces(engine::World& world, const HouseholdLayout& layout) {
    const int surfaceLayer = world.layers().define(kPlaceSurfaceLayer);
    const int wallLayer = world.layers().define(kWallFaceLayer);
    SceneObject& root = world.createObject("Household Spaces");
    for (const auto& [centre, size] : layout.areas) {
        // Where furniture may stand: a volume over the floor, and the floor it stands on.
        SceneObject& area = world.createObject("Allowed Area", &root);
        area.setTag("Shop");
        area.setPosition(centre);
        // A trigger, so it marks the space without blocking anyone who walks through the house.
        // The floor and wall boxes stay solid.
        area.addComponent<engine::BoxCollider>(size).setTrigger(true);
        SceneObject& floor = world.createObject("Placing Floor", &root);
        floor.setLayer(surfaceLayer);
        // Its origin on the floor's surface, where a piece stands.
        floor.setPosition({centre.x, layout.floorHeight, centre.z});
        auto& slab = floor.addComponent<engine::BoxCollider>(Vec3{size.x, 0.1f, size.z});
        // Half the slab's thickness down, so its top lies level with the object's origin: -0.05 +
        // 0.05 = 0.
        slab.setCenter({0, -0.05f, 0});
    }
    for (const WallFace& w : layout.walls) {
        SceneObject& face = world.createObject("Wall Face", &root);
        face.setTag("Wall");
        face.setLayer(wallLayer);
        face.setPosition(w.centre);
        face.setEulerAngles({0, w.yaw, 0});
        face.addComponent<engine::BoxCollider>(w.size);
    }
}

// Wires up whatever the screen provides. A missing panel, container, image or hint skips its own
// part and the rest is still built; the matching fields of the result then keep their starting
// values. The spaces must come first, as they define the layers used by the mask further down.
Household BuildHousehold(engine::World& world, const TownScreen& screen, const HouseholdLayout& layout) {
    Household h;
    BuildHouseholdSpaces(world, layout);
    GameCanvas* canvas = screen.gameCanvas;
    // Stays null when there is no canvas or it has no click sound; the same pointer goes to every
    // button made below.
    Campaign::ButtonClickSound* click =
        screen.canvas ? screen.canvas->object().getComponent<Campaign::ButtonClickSound>() : nullptr;
    // Settled once during building: the wording and the extra phone buttons do not follow a later
    // change of controller.
    const bool phone = AdvancedGameManager::ControllerTypeFor(world) == ControllerType::Mobile;

    SceneObject& placed = world.createObject("Placed Equipment");
    h.placed = &placed;

    SceneObject& managerObject = world.createObject("Inventory Manager");
    auto& inventory = managerObject.addComponent<InventoryManager>();
    h.inventory = &inventory;
    for (PhysicalEquipmentDetails* d : BuildEquipmentCatalogue(world, DefaultCatalogue())) inventory.Equipments.emplace_back(d);
    inventory.EquipmentUITemplate = entryTemplate(click);
    // The inventory's shop is the "Placed Equipment" object made above, the same one handed back
    // as placed.
    inventory.shop = placed.ref();
    inventory.buildParticle = buildPuff();
    // Floors and wall faces only. The hologram layer is left out, so a copy being placed does not
    // get in the way of the ray that positions it.
    inventory.layermask = world.layers().mask(kPlaceSurfaceLayer, kWallFaceLayer);
    // A static hook with no captures: it looks up the current inventory at each repair, and shows
    // no puff if there is none or it has no particle template.
    PhysicalEquipmentDetails::OnFixed = [](PhysicalEquipmentDetails& d) {
        const InventoryManager* m = InventoryManager::Instance.get();
        if (m && m->buildParticle) d.world().instantiate(m->buildParticle, d.object().position(), engine::Quat::identity());
    };

    // The lists inside the screen's shop and inventory panel.
    SceneObject* panel = screen.inventoryPanel;
    // Found by child name, so "Card", "Container", "Title" and "Empty" must match what the town
    // screen builds. Without the first two, the tabs and lists are not made.
    SceneObject* card = panel ? panel->findChild("Card") : nullptr;
    SceneObject* list = card ? card->findChild("Container") : nullptr;
    if (list) {
        if (auto* title = card->findChild("Title")) inventory.Text_Title = title->getComponent<engine::Text>();
        auto& tabs = list->addComponent<PanelInventoryTabsSelector>();
        h.tabs = &tabs;
        const char* names[] = {"DECORATIONS", "POSTERS"};
        SceneObject* contents[2] = {};
        for (int i = 0; i < 2; ++i) {
            // The index is copied because the loop moves on, while tabs refers to the component
            // itself. That component sits on the list, the parent of these buttons.
            engine::Button& tab = button(*list, i == 0 ? "Tab_Decoration" : "Tab_Poster", names[i], {250, 60},
                                         look::neutral, click, [i, &tabs] { tabs.Select(i); });
            // Tabs 250 wide, centred 264 apart, leave 14 between them.
            ui::place(rectOf(tab), {0.5f, 1}, {i == 0 ? -132.0f : 132.0f, 0});
            auto& outline = tab.object().addComponent<engine::Outline>();
            outline.effectColor = look::main;
            outline.effectDistance = {3, -3};
            h.tabButtons.push_back(&tab);
            UiElement& content = ui::createElement(*list, i == 0 ? "Container_Decoration" : "Container_Poster", {100, 100});
            content.stretchToParent({0, 0, 0, 80});
            content.object().addComponent<CellGrid>();
            contents[i] = &content.object();
            tabs.Tabs.push_back(tab.object().ref());
            tabs.TabContents.push_back(content.object().ref());
        }
        // The two containers are also the ones behind the tabs, in the same order: decorations
        // first, posters second.
        inventory.Container_Decoration = contents[0]->ref();
        inventory.Container_Poster = contents[1]->ref();
        if (SceneObject* empty = list->findChild("Empty")) {
            if (auto* t = empty->getComponent<engine::Text>()) t->text = "Nothing here yet. The seller in the square has things for the house.";
            if (auto* r = empty->getComponent<UiElement>()) r->setSizeDelta({760, 120});
            // Sits on the list and not on the note itself, since a hidden object would no longer
            // run the check that brings it back.
            auto& note = list->addComponent<EmptyNote>();
            note.lists = {contents[0]->ref(), contents[1]->ref()};
            note.note = empty->ref();
        }
        // Selected last, once both tabs and both contents have been registered.
        tabs.Select(0);
    }

    // While placing: what to do, and on phones a place and a turn button.
    if (canvas && canvas->Panel_GameUI) {
        // Prefers the "Safe" child as parent and falls back to the whole game panel when there is
        // none.
        SceneObject* safe = canvas->Panel_GameUI->findChild("Safe");
        SceneObject& parent = safe ? *safe : *canvas->Panel_GameUI;
        engine::UiImage& info = ui::createPanel(parent, "Panel_LocatingInfo", {760, 64});
        info.color = Color::rgb8(16, 20, 28, 215);
        info.raycastTarget = false;
        info.object().addComponent<game::frontend::FitWidth>().maxWidth = 760;
        // Under the top cards: beside them on a wide screen, below them on an upright phone.
        auto& infoPlace = info.object().addComponent<game::frontend::OrientationPlace>();
        infoPlace.landscapeAnchor = infoPlace.portraitAnchor = {0.5f, 1};
        infoPlace.landscapePosition = {0, -150};
        infoPlace.portraitPosition = {0, -420};
        label(info.object(), "Text", phone ? "Green: tap PLACE.  TURN rotates.  Red: find a free spot." 
                                           : "Green: click to place.  Wheel rotates.  Esc cancels.",
              {720, 56}, 24, engine::TextAnchor::MiddleCenter);
        // Replaces the label's fixed size with insets from the bar, so the text narrows along with
        // it on a small screen.
        rectOf(*info.object().findChild("Text")).stretchToParent({16, 16, 4, 4});
        // Hidden until placing starts; the inventory receives the reference through which it can
        // show the bar.
        info.object().setActive(false);
        inventory.Panel_LocatingInfo = info.object().ref();
        h.locatingInfo = &info.object();

        // The screen keeps two images for these; they become buttons here.
        const auto makeButton = [&](engine::UiImage* image, const char* caption, Icon icon,
                                    std::function<void()> action) -> engine::Button* {
            // No image means no button, and the null is passed on to the returned household.
            if (!image) return nullptr;
            // Phones draw these as plain discs; the symbol rides on top.
            engine::UiImage& symbol = ui::createImage(image->object(), "Symbol", {44, 44}, engine::Sprite(flatIcon(icon, look::text)));
            symbol.raycastTarget = false;
            ui::place(rectOf(symbol), {0.5f, 0.5f}, {0, 0});
            auto& b = image->object().addComponent<engine::Button>();
            // A button added by hand has to be told which graphic is its own; here it is the
            // screen's existing image.
            b.targetGraphic = image;
            game::frontend::BindClick(b, click);
            b.onClick.addListener(std::move(action));
            engine::Text& t = label(image->object(), "Caption", caption, {120, 30}, 20, engine::TextAnchor::MiddleCenter,
                                    look::text, true);
            ui::place(rectOf(t), {0.5f, 0}, {0, -32});
            return &b;
        };
        engine::Ref<InventoryManager> inv = &inventory;
        h.locateButton = makeButton(canvas->Button_Build.get(), "PLACE", Icon::Plus, [inv] {
            if (InventoryManager* m = inv.get()) m->Click_Button_Locate();
        });
        h.rotateButton = makeButton(canvas->Button_Rotate.get(), "TURN", Icon::Arrow, [inv] {
            if (InventoryManager* m = inv.get()) m->Click_Button_Rotate();
        });
        // Low in the middle, clear of the stick and the right-hand buttons; higher on an upright
        // phone, where the use button comes close.
        const auto placeLow = [](engine::UiImage& image, float x) {
            auto& place = image.object().addComponent<game::frontend::OrientationPlace>();
            place.landscapeAnchor = place.portraitAnchor = {0.5f, 0};
            place.landscapePosition = {x, 200};
            place.portraitPosition = {x, 420};
        };
        if (canvas->Button_Build) {
            // The canvas calls this image Button_Build, but to the inventory it is the locate
            // button. It is not the tool panel's Button_Build, which chooses building as the tool.
            inventory.Button_Locate = canvas->Button_Build->object().ref();
            placeLow(*canvas->Button_Build, 90);
        }
        if (canvas->Button_Rotate) {
            inventory.Button_Rotate = canvas->Button_Rotate->object().ref();
            placeLow(*canvas->Button_Rotate, -90);
        }
    }

    // The tool panel.
    {
        SceneObject& toolsObject = world.createObject("Mechanic Selection");
        auto& tools = toolsObject.addComponent<MechanicSelectionManager>();
        h.tools = &tools;
        tools.Item_FoodDrink = foodEntryTemplate(click);
        if (screen.canvas) {
            SceneObject& root = screen.canvas->object();
            engine::UiImage& dim = ui::createImage(root, "Panel_MechanicSelection", {100, 100}, {}, Color{0.02f, 0.03f, 0.05f, 0.35f});
            rectOf(dim).stretchToParent();
            // The food and drink under it stay within reach while it is open.
            dim.raycastTarget = false;
            engine::UiImage& p = ui::createPanel(dim.object(), "Card", {880, 420});
            p.color = look::panel;
            p.object().addComponent<game::frontend::FitWidth>().maxWidth = 880;
            ui::place(rectOf(p), {0.5f, 0.5f}, {0, 0});
            label(p.object(), "Title", "WHAT DO YOU TAKE IN HAND?", {800, 60}, 36, engine::TextAnchor::MiddleCenter, look::text, true);
            ui::place(rectOf(*p.object().findChild("Title")), {0.5f, 1}, {0, -20});
            struct Choice {
                const char* name;
                const char* caption;
                Icon icon;
                Color color;
            };
            // The order counts twice. A press sends i + 1, so free hand is 1, build 2, repair 3
            // and clean 4, and the fixed indexes after the loop hand the same buttons to the
            // manager. Moving an entry means changing both.
            const Choice choices[] = {{"Button_Free", "FREE HAND", Icon::Dot, look::neutral},
                                      {"Button_Build", "BUILD", Icon::Plus, look::main},
                                      {"Button_Fix", "REPAIR", Icon::Diamond, look::second},
                                      {"Button_Clean", "CLEAN", Icon::Star, look::success}};
            UiElement& row = ui::createElement(p.object(), "Choices", {800, 180});
            ui::place(row, {0.5f, 1}, {0, -100});
            row.stretchToParent({24, 24, 120, 96});
            auto& grid = row.object().addComponent<CellGrid>();
            // Insets of 24 leave 832 of the 880-wide card, and (832 + 12) / (190 + 12) gives four
            // columns, so the choices fit in one row. A narrower card gets fewer columns.
            grid.cell = {190, 170};
            grid.gap = 12;
            engine::Ref<MechanicSelectionManager> self = &tools;
            for (int i = 0; i < 4; ++i) {
                // The button's own caption stays empty, because a symbol and a separate caption
                // are placed inside it.
                engine::Button& b = button(row.object(), choices[i].name, "", {190, 170}, choices[i].color, click,
                                           [self, i] {
                                               if (MechanicSelectionManager* m = self.get()) m->Click_Select_Mechanic(i + 1);
                                           });
                engine::UiImage& symbol = ui::createImage(b.object(), "Symbol", {64, 64}, engine::Sprite(flatIcon(choices[i].icon, look::text)));
                symbol.raycastTarget = false;
                ui::place(rectOf(symbol), {0.5f, 1}, {0, -24});
                engine::Text& t = label(b.object(), "Caption", choices[i].caption, {180, 50}, 24, engine::TextAnchor::MiddleCenter, look::text, true);
                ui::place(rectOf(t), {0.5f, 0}, {0, 16});
                auto& outline = b.object().addComponent<engine::Outline>();
                outline.effectColor = Color::white();
                outline.effectDistance = {3, -3};
                // Each outline is present from the start but switched off, so marking a choice
                // only needs it enabled.
                outline.setEnabled(false);
                h.toolButtons.push_back(&b);
            }
            tools.Button_Free = h.toolButtons[0]->object().ref();
            tools.Button_Build = h.toolButtons[1]->object().ref();
            tools.Button_Fix = h.toolButtons[2]->object().ref();
            tools.Button_Clean = h.toolButtons[3]->object().ref();
            h.closeToolsButton = &button(p.object(), "Button_Close", phone ? "CLOSE" : "CLOSE (TAB)", {300, 80}, look::neutral,
                                         click, [self] {
                                             if (MechanicSelectionManager* m = self.get()) m->Toogle_Panel_MechanicSelection();
                                         });
            ui::place(rectOf(*h.closeToolsButton), {0.5f, 0}, {0, 24});
            dim.object().setActive(false);
            tools.Panel_MechanicSelection = dim.object().ref();
            h.toolPanel = &dim.object();

            // Phones open it with a round button beside the tool button.
            if (phone) {
                // The path leads through "Safe" to the button group; if any link is missing there
                // is no bag button.
                if (SceneObject* buttons = canvas && canvas->Panel_GameUI ? canvas->Panel_GameUI->findChild("Safe/Panel_Buttons") : nullptr) {
                    engine::Button& bag = ui::createButton(*buttons, "Button_Tab", "", {110, 110});
                    auto* img = bag.object().getComponent<engine::UiImage>();
                    img->sprite = ui::skin().disc;
                    img->color = look::main.withAlpha(0.82f);
                    bag.object().addComponent<engine::Outline>().effectColor = Color(1, 1, 1, 0.3f);
                    ui::place(rectOf(bag), {1, 0}, {-60, 376});
                    engine::UiImage& sym = ui::createImage(bag.object(), "Symbol", {40, 40}, engine::Sprite(flatIcon(Icon::Square, look::text)));
                    sym.raycastTarget = false;
                    ui::place(rectOf(sym), {0.5f, 0.5f}, {0, 10});
                    engine::Text& cap = label(bag.object(), "Caption", "BAG", {100, 30}, 20, engine::TextAnchor::MiddleCenter, look::text, true);
                    ui::place(rectOf(cap), {0.5f, 0}, {0, 10});
                    game::frontend::BindClick(bag, click);
                    engine::Ref<GameCanvas> gc = canvas;
                    // Goes through the canvas's own tab action rather than straight to the tool
                    // manager, so the canvas decides what the press does.
                    bag.onClick.addListener([gc] {
                        if (GameCanvas* c = gc.get()) c->Click_Tab();
                    });
                    h.bagButton = &bag;
                }
            }
        }
        // Food and drink the hero may carry, by the names their carried counts are kept under.
        const auto drawn = [](Icon shape, Color c) { return engine::Sprite(flatIcon(shape, c)); };
        // What is eaten fills the first number and what is drunk the second, with nullopt for the
        // one an item lacks. The names double as keys, so renaming one separates it from the count
        // already kept.
        inventory.FoodAndDrinks = {
            {"Apple", drawn(Icon::Dot, Color::rgb8(220, 60, 50)), 15.0f, std::nullopt},
            {"Bread", drawn(Icon::Square, Color::rgb8(214, 160, 90)), 30.0f, std::nullopt},
            {"Water", drawn(Icon::Dot, Color::rgb8(80, 160, 240)), std::nullopt, 25.0f},
            {"Juice", drawn(Icon::Dot, Color::rgb8(250, 170, 50)), std::nullopt, 35.0f},
        };
        if (canvas && canvas->Container_FoodDrink) {
            if (auto* r = canvas->Container_FoodDrink->getComponent<UiElement>()) {
                // Hangs below its parent: the container's top left corner is tied to the parent's
                // bottom left, 8 lower.
                r->setAnchors({0, 0}, {0, 0});
                r->setPivot({0, 1});
                // Only the width matters to the grid: (420 + 8) / (196 + 8) gives two columns.
                // Rows grow downward past the height of 10.
                r->setSizeDelta({420, 10});
                r->setAnchoredPosition({0, -8});
            }
            auto& grid = canvas->Container_FoodDrink->addComponent<CellGrid>();
            grid.cell = {196, 56};
            grid.gap = 8;
        }
    }

    // Phones take a piece back and repair it with two buttons that come with the hints.
    if (phone && canvas && canvas->Panel_GameUI) {
        const auto hintButton = [&](engine::Text* hint, const char* name, const char* caption, Color color, float x,
                                    std::function<void()> action) -> engine::Button* {
            if (!hint) return nullptr;
            // The hint is made transparent rather than inactive, because its active state is the
            // signal the button follows.
            hint->color = Color::clear();  // the button says it
            engine::Button& b = button(*canvas->Panel_GameUI, name, caption, {200, 76}, color, click, std::move(action));
            ui::place(rectOf(b), {0.5f, 0.5f}, {x, -210});
            auto& mirror = b.object().addComponent<ShownWith>();
            mirror.source = hint->object().ref();
            SceneObject& hud = *canvas->Panel_GameUI;
            auto* watcher = hud.getComponent<ShownWithWatcher>();
            // The first button adds the watcher to the HUD panel and the second finds it there, so
            // both share one.
            if (!watcher) watcher = &hud.addComponent<ShownWithWatcher>();
            watcher->followers.push_back(b.object().ref());
            // Starts hidden; the watcher shows it on its next pass if the hint is active.
            b.object().setActive(false);
            return &b;
        };
        // The piece is looked up at the moment of the press, not when the button appeared. An
        // unset lookup or no piece in reach makes the press do nothing.
        h.grabButton = hintButton(canvas->Text_GrabHint.get(), "Button_GrabBack", "GRAB", look::main, -230, [] {
            if (auto* g = equipment_aim::HeroGrable ? equipment_aim::HeroGrable() : nullptr) equipment_aim::GrabBack(*g);
        });
        h.repairButton = hintButton(canvas->Text_RepairHint.get(), "Button_Repair", "REPAIR", look::second, 230, [] {
            if (auto* g = equipment_aim::HeroGrable ? equipment_aim::HeroGrable() : nullptr) equipment_aim::Repair(*g);
        });
    }

    // Closing the inventory opened from the tool panel ends the tool choice too, so play goes on.
    if (screen.closeInventoryButton) {
        // Added beside whatever the close button already does. The mode test matters because the
        // call is a toggle: it must run only while the tool choice is in progress, not when the
        // list was opened another way.
        screen.closeInventoryButton->onClick.addListener([] {
            const AdvancedGameManager* m = AdvancedGameManager::Instance.get();
            MechanicSelectionManager* tools = MechanicSelectionManager::Instance.get();
            if (m && tools && m->CurrentMode == Mode::InMechanicSelecting) tools->Toogle_Panel_MechanicSelection();
        });
    }

    // The screen reaches the household through its hooks.
    GameCanvas::ToggleMechanicSelection = [] {
        // The hooks are static and capture nothing, so they outlast this call and find the current
        // manager each time; with none present they do nothing. Building a household again simply
        // sets them anew.
        if (MechanicSelectionManager* m = MechanicSelectionManager::Instance.get()) m->Toogle_Panel_MechanicSelection();
    };
    GameCanvas::CancelLocating = [] {
        if (InventoryManager* m = InventoryManager::Instance.get()) m->CancelLocating();
    };
    GameCanvas::LoadAllObjects = [] {
        if (InventoryManager* m = InventoryManager::Instance.get()) m->LoadAllObjects();
    };
    GameCanvas::LoadMyInventory = [] {
        if (InventoryManager* m = InventoryManager::Instance.get()) m->LoadMyInventory();
    };
    // This hook belongs to the game manager rather than the canvas, so the pieces already built
    // can be loaded without going through the screen.
    AdvancedGameManager::LoadBuiltObjects = [] {
        if (InventoryManager* m = InventoryManager::Instance.get()) m->LoadBuiltObjects();
    };
    return h;
}

}  // namespace Kestrelway
