/*
 * Fills the house and yard with the things the hero can use, from doors and keys to food, stains
 * and the bin. The builders make an object at a place, hang drawn parts below it, add a collider
 * and the script that does the work, and mark it as an item through makeItem. BuildHouseItems
 * calls them room by room and returns plain pointers to what they made, while the objects
 * themselves live in the world. Locks and keys are tied by shared ID numbers, and containers get a
 * reference to the item inside so that their scripts can hold it back until they open.
 */
#include "game/kestrelway/items/house_items.h"

#include "engine/anim/animation_player.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderers.h"
#include "engine/render/textures.h"
#include "engine/ui/widgets.h"
#include "game/common/clip_factory.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/items/box_and_note.h"
#include "game/kestrelway/items/doors.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/low_poly.h"

#include <cmath>
#include <string>

namespace Kestrelway {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;
namespace lp = lowpoly;
namespace pal = lowpoly::palette;

namespace {

constexpr float kFloor = kHouseFloorHeight;
constexpr float kDoorHeight = 2.16f;

// A moving part: drawn on its own (not merged into the static scenery), no collider. Indoors the
// roof already shades it from the sun, so it casts no shadow of its own.
SceneObject& movingPart(engine::World& w, SceneObject& parent, const char* name, engine::MeshRef mesh,
                        engine::MaterialRef m, Vec3 at, Vec3 euler = {}) {
    // Parts come without colliders, so the hero's aim and the physics meet the simple box on the
    // owning object and not the separate pieces.
    SceneObject& o = lp::Part(w, &parent, name, std::move(mesh), std::move(m), at, euler, lp::Solid::None, false);
    auto* renderer = o.getComponent<engine::MeshRenderer>();
    // The test takes the part's world position at this moment, so the parent must already stand in
    // its final place. The choice is made once: a box built indoors keeps casting no shadow after
    // it is carried out to the yard.
    if (InsideHeroHouse(o.position())) renderer->castShadows = false;
    // Plain boxes, drums and balls of every size draw together as one shape each. The parts a
    // note's lines hang from are bevelled, so no child inherits the scale.
    if (lp::UnitShape unit = lp::AsUnitShape(renderer->mesh); unit.mesh) {
        // The size moves out of the mesh and into the local scale. Setting another scale on such a
        // part later would replace its size, so resize the owning object instead, as BoxScript
        // does with a carried box.
        renderer->mesh = unit.mesh;
        o.setLocalScale(unit.scale);
    }
    return o;
}

// Puts the tag and the ItemScript on together. The name given here is the item's own and may
// differ from the object's: the objects Upper Drawer and Lower Drawer carry the item names Drawer
// and Locked Drawer.
ItemScript& makeItem(SceneObject& o, ItemType type, const char* name, InteractionType how) {
    o.setTag(kItemTag);
    auto& item = o.addComponent<ItemScript>();
    item.itemType = type;
    item.Name = name;
    item.interactionType = how;
    return item;
}

// An empty object to hang parts from, placed and turned in its parent's frame. It keeps its scale
// untouched, so the sizes and offsets of its children can be read as plain lengths.
SceneObject& thing(engine::World& w, SceneObject& parent, const char* name, Vec3 at, float yaw = 0) {
    SceneObject& o = w.createObject(name, &parent);
    o.setLocalPosition(at);
    o.setLocalEulerAngles({0, yaw, 0});
    return o;
}

// One door leaf on its hinge. In the hinge's own frame the wall runs along x and the leaf swings
// towards -z; a leaf reaching along +x from its hinge is a right door, along -x a left one.
DoorScript& doorLeaf(engine::World& w, SceneObject& parent, const char* name, Vec3 hinge, float yaw, float width,
                     bool reachesLeft, const engine::MaterialRef& wood, const engine::MaterialRef& panel) {
    SceneObject& o = thing(w, parent, name, hinge, yaw);
    // The object's origin is the hinge, so whatever belongs to the leaf is shifted sideways by s
    // times its distance from the hinge. The same code thereby builds both the left and the right
    // leaf.
    const float s = reachesLeft ? -1.0f : 1.0f;
    const float leaf = width - 0.012f;  // the two leaves of a double door meet in the middle
    // The leaf is 0.06 thick, the panels 0.08 and the handle 0.14. Centred on the same plane, the
    // panels stand out by 0.01 and the handle by 0.04 on both faces, so one of each serves the two
    // sides of the door.
    movingPart(w, o, "Leaf", lp::BevelBox({leaf, kDoorHeight, 0.06f}, 0.015f), wood, {s * leaf * 0.5f, kDoorHeight * 0.5f, 0});
    for (float y : {0.55f, 1.6f})
        movingPart(w, o, "Panel", lp::BevelBox({leaf - 0.22f, 0.72f, 0.08f}, 0.03f), panel, {s * leaf * 0.5f, y, 0});
    movingPart(w, o, "Handle", lp::BevelBox({0.14f, 0.03f, 0.14f}, 0.01f), lp::Paint(pal::kMustard, "brass"),
               {s * (leaf - 0.1f), 1.0f, 0});
    // The collider belongs on the hinge object next to DoorScript, because FindNeighbour looks for
    // the script on the object of the collider it hits. On the drawn leaf it would not be found.
    o.addComponent<engine::BoxCollider>(Vec3{leaf, kDoorHeight, 0.08f}).setCenter({s * leaf * 0.5f, kDoorHeight * 0.5f, 0});
    // The clip and leftDoor both come from reachesLeft. DoorScript chooses the clip's name by
    // leftDoor, so the two have to agree or the door would ask its player for the other side's
    // clip.
    o.addComponent<engine::AnimationPlayer>().addClip(game::ClipFactory::doorSwing(reachesLeft, 88, 0.9f));
    auto& door = o.addComponent<DoorScript>();
    door.leftDoor = reachesLeft;
    makeItem(o, ItemType::Door, name, InteractionType::Open);
    return door;
}

ItemScript& key(engine::World& w, SceneObject& parent, const char* name, int32_t id, Vec3 at, float yaw, Color colour) {
    SceneObject& o = thing(w, parent, name, at, yaw);
    auto metal = lp::Paint(colour);
    // The key lies flat along x, with the bow at -x and the bit at +x. The pieces are 0.012 thick
    // and centred at 0.006, so a key placed at a surface's height rests on it.
    movingPart(w, o, "Bow", engine::meshes::cylinder(0.035f, 0.012f, 10), metal, {-0.05f, 0.006f, 0});
    movingPart(w, o, "Shaft", lp::BevelBox({0.09f, 0.012f, 0.014f}, 0.003f), metal, {0.02f, 0.006f, 0});
    movingPart(w, o, "Bit", lp::BevelBox({0.016f, 0.012f, 0.03f}, 0.003f), metal, {0.055f, 0.006f, 0.016f});
    // A little bigger than the key, so it is easy to aim at.
    o.addComponent<engine::BoxCollider>(Vec3{0.26f, 0.08f, 0.2f}).setCenter({0, 0.04f, 0});
    // This number is what the locks compare with their KeyID_ToOpen; the name and colour play no
    // part in it.
    o.addComponent<KeyScript>().KeyID = id;
    return makeItem(o, ItemType::Key, name, InteractionType::Grab);
}

ItemScript& note(engine::World& w, SceneObject& parent, Vec3 at, float yaw, std::string text) {
    SceneObject& o = thing(w, parent, "Note", at, yaw);
    SceneObject& sheet = movingPart(w, o, "Sheet", lp::BevelBox({0.21f, 0.006f, 0.29f}, 0.002f),
                                    lp::Paint(Color::rgb8(246, 240, 222), "note_paper"), {0, 0.003f, 0});
    // Five strokes of writing run from z -0.09 to 0.09 in steps of 0.045, shifted by turns to look
    // uneven. They hang from the sheet, whose upper face is at 0.003 in its own frame; a stroke
    // 0.002 thick centred at 0.004 lies just on top of it.
    for (int i = 0; i < 5; ++i)
        movingPart(w, sheet, "Line", engine::meshes::box({0.15f, 0.002f, 0.008f}), lp::Paint(pal::kSlate, "ink"),
                   {-0.01f + 0.01f * float(i % 2), 0.004f, -0.09f + 0.045f * float(i)});
    o.addComponent<engine::BoxCollider>(Vec3{0.3f, 0.06f, 0.36f}).setCenter({0, 0.03f, 0});
    auto& n = o.addComponent<NoteScript>();
    n.noteText = std::move(text);
    // The note object draws nothing itself, so the script is given the renderer of the sheet,
    // which Read switches off.
    n.meshRenderer = engine::Ref<engine::MeshRenderer>(sheet.getComponent<engine::MeshRenderer>());
    return makeItem(o, ItemType::Note, "Note", InteractionType::Read);
}

ItemScript& cardboardBox(engine::World& w, SceneObject& parent, Vec3 at, float yaw, Vec3 size) {
    // The caller gives a point on the floor, while the box has its origin in its middle. A box 0.4
    // high is therefore raised by 0.2 plus 0.01, the last bit so that its body does not start out
    // overlapping the floor.
    SceneObject& o = thing(w, parent, "Box", at + Vec3{0, size.y * 0.5f + 0.01f, 0}, yaw);
    auto card = lp::Paint(Color::rgb8(196, 150, 100), "cardboard");
    auto tape = lp::Paint(Color::rgb8(226, 204, 150), "tape");
    movingPart(w, o, "Carton", lp::BevelBox(size, 0.015f), card, {});
    // Tape and crease reach 0.002 past the carton at both ends and stand a little above its top.
    // Faces lying in exactly the same plane would flicker.
    movingPart(w, o, "Tape", engine::meshes::box({size.x * 0.22f, 0.004f, size.z + 0.004f}), tape, {0, size.y * 0.5f, 0});
    movingPart(w, o, "Flap", engine::meshes::box({size.x + 0.004f, 0.006f, 0.01f}), lp::Paint(pal::kDarkWood, "crease"),
               {0, size.y * 0.5f, 0});
    o.addComponent<engine::BoxCollider>(size);
    // BoxScript looks for the Rigidbody and the BoxCollider on its own object, so both sit here
    // beside it and not on the carton.
    auto& body = o.addComponent<engine::Rigidbody>(2.0f);
    body.setAngularDrag(0.6f);
    o.addComponent<BoxScript>();
    return makeItem(o, ItemType::Box, "Box", InteractionType::Carry);
}

ItemScript& trashBarrel(engine::World& w, SceneObject& parent, Vec3 at) {
    // The raise of 0.36 is half the collider's height of 0.72, which sets the barrel on the floor.
    SceneObject& o = thing(w, parent, "Plastic Barrel Trash", at + Vec3{0, 0.36f, 0});
    auto plastic = lp::Paint(Color::rgb8(64, 120, 170), "barrel_plastic");
    movingPart(w, o, "Barrel", engine::meshes::cylinder(0.25f, 0.7f, 10), plastic, {});
    for (float y : {-0.2f, 0.2f})
        movingPart(w, o, "Rib", engine::meshes::cylinder(0.262f, 0.05f, 10), lp::Paint(Color::rgb8(52, 100, 146)), {0, y, 0});
    movingPart(w, o, "Lid", engine::meshes::cylinder(0.24f, 0.04f, 10), lp::Paint(pal::kSlate), {0, 0.37f, 0});
    movingPart(w, o, "Bag", engine::meshes::sphere(0.16f, 8, 5), lp::Paint(Color::rgb8(40, 40, 44), "bin_bag"), {0.05f, 0.42f, 0});
    // A box around a round barrel gives it flat sides to rest on, so it does not roll away when
    // thrown. BoxScript also needs this kind of collider to switch it off while the barrel is
    // carried.
    o.addComponent<engine::BoxCollider>(Vec3{0.5f, 0.72f, 0.5f});
    o.addComponent<engine::Rigidbody>(3.0f).setAngularDrag(0.8f);
    o.addComponent<BoxScript>();
    return makeItem(o, ItemType::Box, "Plastic Barrel Trash", InteractionType::Carry);
}

ItemScript& food(engine::World& w, SceneObject& parent, const char* name, Vec3 at, bool drink) {
    SceneObject& o = thing(w, parent, name, at);
    // The text is compared by content, which a plain character pointer would not do. Apple and
    // Bread have shapes of their own and any other name becomes a bottle, in amber for Juice and
    // blue otherwise.
    std::string n = name;
    if (n == "Apple") {
        movingPart(w, o, "Fruit", engine::meshes::sphere(0.045f, 8, 6), lp::Paint(Color::rgb8(200, 48, 40), "apple"), {0, 0.045f, 0});
        movingPart(w, o, "Stalk", engine::meshes::cylinder(0.005f, 0.03f, 4), lp::Paint(pal::kDarkWood), {0, 0.095f, 0});
    } else if (n == "Bread") {
        movingPart(w, o, "Loaf", lp::BevelBox({0.24f, 0.1f, 0.12f}, 0.04f), lp::Paint(Color::rgb8(206, 146, 76), "bread"), {0, 0.05f, 0});
    } else {
        const Color glass = n == "Juice" ? Color::rgb8(246, 164, 40) : Color::rgb8(130, 190, 236);
        movingPart(w, o, "Bottle", engine::meshes::cylinder(0.035f, 0.2f, 8), lp::Paint(glass), {0, 0.1f, 0});
        movingPart(w, o, "Neck", engine::meshes::cylinder(0.015f, 0.05f, 6), lp::Paint(glass), {0, 0.225f, 0});
        movingPart(w, o, "Cap", engine::meshes::cylinder(0.017f, 0.02f, 6), lp::Paint(pal::kBrick), {0, 0.26f, 0});
    }
    // One size serves the whole range, from a little below the surface to 0.26 above it. That
    // nearly covers a bottle and leaves plenty of room around an apple of radius 0.045, which
    // would be hard to aim at.
    o.addComponent<engine::BoxCollider>(Vec3{0.26f, 0.28f, 0.2f}).setCenter({0, 0.12f, 0});
    const auto icon = engine::Sprite(engine::textures::icon(engine::textures::Icon::Dot));
    // The flag alone decides between drink and food, whatever shape the name chose, so the two
    // arguments must fit each other. Juice gives 35 and another drink 25; Bread gives 30 and other
    // food 15.
    if (drink) {
        auto& d = o.addComponent<DrinkScript>();
        d.Sprite = icon;
        d.DrinkAmount = n == "Juice" ? 35 : 25;
        return makeItem(o, ItemType::Drink, name, InteractionType::Grab);
    }
    auto& f = o.addComponent<FoodScript>();
    f.Sprite = icon;
    f.FoodAmount = n == "Bread" ? 30 : 15;
    return makeItem(o, ItemType::Food, name, InteractionType::Grab);
}

ItemScript& moneyBag(engine::World& w, SceneObject& parent, Vec3 at, int32_t amount) {
    SceneObject& o = thing(w, parent, "Money Bag", at);
    auto sack = lp::Paint(Color::rgb8(170, 140, 90), "sack");
    movingPart(w, o, "Sack", engine::meshes::sphere(0.09f, 8, 6), sack, {0, 0.08f, 0});
    movingPart(w, o, "Neck", engine::meshes::cone(0.05f, 0.07f, 8), sack, {0, 0.17f, 0});
    movingPart(w, o, "Tie", engine::meshes::cylinder(0.035f, 0.015f, 8), lp::Paint(pal::kMustard, "gold"), {0, 0.16f, 0});
    o.addComponent<engine::BoxCollider>(Vec3{0.24f, 0.24f, 0.24f}).setCenter({0, 0.1f, 0});
    // The sum travels on the GainScript, so bags that look the same can be worth different
    // amounts.
    auto& gain = o.addComponent<GainScript>();
    gain.type = CollactableType::Money;
    gain.amount = amount;
    return makeItem(o, ItemType::MoneyBag, "Money Bag", InteractionType::Grab);
}

ItemScript& flower(engine::World& w, SceneObject& parent, Vec3 at, Color petals) {
    SceneObject& o = thing(w, parent, "Flower", at);
    movingPart(w, o, "Stem", engine::meshes::cylinder(0.012f, 0.4f, 5), lp::Paint(pal::kLeaf, "stem"), {0, 0.2f, 0});
    movingPart(w, o, "Leaf", lp::BevelBox({0.12f, 0.01f, 0.05f}, 0.004f), lp::Paint(pal::kLeaf, "stem"), {0.05f, 0.16f, 0}, {0, 0, 20});
    movingPart(w, o, "Bloom", engine::meshes::sphere(0.07f, 8, 5), lp::Paint(petals), {0, 0.42f, 0});
    movingPart(w, o, "Heart", engine::meshes::sphere(0.03f, 6, 4), lp::Paint(pal::kMustard), {0, 0.46f, 0.03f});
    // The stem is just 0.012 in radius, so the box is much wider than it, and it reaches from the
    // ground to 0.5, a little above the bloom.
    o.addComponent<engine::BoxCollider>(Vec3{0.22f, 0.5f, 0.22f}).setCenter({0, 0.25f, 0});
    return makeItem(o, ItemType::Flower, "Flower", InteractionType::Grab);
}

ItemScript& dirt(engine::World& w, SceneObject& parent, SceneObject* hud, Vec3 at, float size, int variant) {
    // The variant turns the whole stain by 37 degrees a step, 74 for variant 2, and also moves the
    // clods, so that stains do not look like copies of each other.
    SceneObject& o = thing(w, parent, "Dirt", at, float(variant * 37));
    // Blotches of mud in a rough ring, seen from above.
    SceneObject& stain = w.createObject("Stain", &o);
    // The picture is lifted by 0.006 so that it does not flicker against the floor, and turned by
    // 90 degrees about x because a sprite stands upright by itself.
    stain.setLocalPosition({0, 0.006f, 0});
    stain.setLocalEulerAngles({90, 0, 0});
    auto& picture = stain.addComponent<engine::SpriteRenderer>();
    picture.sprite = engine::textures::icon(engine::textures::Icon::SoftDot);
    picture.color = Color::rgb8(92, 70, 48, 235);
    picture.size = {size, size * 0.8f};
    for (int i = 0; i < 3; ++i) {
        // The angle is in radians. Variant 1 gives 1.3, 3.9 and 6.5, the last a little past a full
        // turn, so the clods spread around the middle at a quarter of the stain's size. The same
        // number times 40 serves as a yaw in degrees.
        const float a = float(i * 2 + variant) * 1.3f;
        movingPart(w, o, "Clod", lp::BevelBox({0.07f, 0.02f, 0.05f}, 0.008f), lp::Paint(Color::rgb8(84, 62, 42), "mud"),
                   {std::cos(a) * size * 0.25f, 0.01f, std::sin(a) * size * 0.25f}, {0, a * 40, 0});
    }
    // Centred at floor height and 0.02 thick, the box stands up by only 0.01: enough to be aimed
    // at, too low to be an obstacle.
    o.addComponent<engine::BoxCollider>(Vec3{size * 0.9f, 0.02f, size * 0.7f}).setCenter({0, 0.0f, 0});
    auto& item = makeItem(o, ItemType::ItemToMaintain, "Dirt", InteractionType::Clean);
    // Cleaning asks for a particular hand, unlike the other items here, and the item gets the
    // stain's sprite as well as its own script with the duration.
    item.NeededHandType = Hand_Type::Clean;
    item.sprite = engine::Ref<engine::SpriteRenderer>(picture);
    o.addComponent<ItemToMaintainScript>().durationForMaintain = 8;
    // Without a HUD the stain is still built and usable as an item; it simply has no ring, and
    // imageToFill stays empty.
    if (hud) {
        // The ring under the crosshair that empties as the stain goes.
        engine::UiImage& ring = engine::ui::createImage(*hud, "Progress_Dirt", {96, 96},
                                                        engine::Sprite(engine::textures::icon(engine::textures::Icon::Ring)),
                                                        Color::rgb8(120, 220, 140));
        // The ring sits in the middle of the screen, where it would otherwise catch pointer hits
        // meant for what lies behind it.
        ring.raycastTarget = false;
        ring.fillMethod = engine::FillMethod::Radial360;
        engine::ui::place(*ring.object().getComponent<engine::UiElement>(), {0.5f, 0.5f}, {0, 0});
        // Every stain makes its own ring at the same spot, so they start hidden; shown together
        // they would cover one another.
        ring.object().setActive(false);
        item.imageToFill = engine::Ref<engine::UiImage>(ring);
    }
    return item;
}

// The chest of drawers: the top drawer holds a note, the bottom one is locked and holds a bag of
// money. The chest's front faces its local +z; the drawers slide out along it.
void chest(engine::World& w, SceneObject& room, HouseItems& out, Vec3 at, float yaw) {
    SceneObject& c = thing(w, room, "Chest of Drawers", at, yaw);
    auto wood = lp::Paint(Color::rgb8(140, 94, 60), "chest_wood");
    auto front = lp::Paint(Color::rgb8(176, 124, 80), "drawer_front");
    const float wid = 0.9f, dep = 0.46f, hgt = 0.82f;
    // The frame is made of separate solid boards with the front left open. One box around the
    // chest would block both the hero's aim and the drawers. The top board spans 0.78 to 0.82, and
    // the sides and back end at 0.78 just beneath it.
    lp::Part(w, &c, "Top", lp::BevelBox({wid + 0.04f, 0.04f, dep + 0.02f}, 0.012f), wood, {0, hgt - 0.02f, 0}, {}, lp::Solid::Box);
    for (float x : {-1.0f, 1.0f})
        lp::Part(w, &c, "Side", lp::BevelBox({0.03f, hgt - 0.04f, dep}, 0.008f), wood, {x * (wid * 0.5f - 0.015f), (hgt - 0.04f) * 0.5f, 0},
                 {}, lp::Solid::Box);
    lp::Part(w, &c, "Back", lp::BevelBox({wid, hgt - 0.04f, 0.02f}, 0.005f), wood, {0, (hgt - 0.04f) * 0.5f, -dep * 0.5f + 0.01f}, {},
             lp::Solid::Box);
    lp::Part(w, &c, "Plinth", lp::BevelBox({wid, 0.08f, dep - 0.04f}, 0.01f), lp::Paint(pal::kDarkWood), {0, 0.04f, 0}, {}, lp::Solid::Box);
    const float drawerH = 0.3f;
    // These are the heights of the drawers' undersides. With 0.3 a drawer, the upper one fills
    // 0.45 to 0.75 and the lower 0.1 to 0.4, which keeps both clear of the plinth's top at 0.08
    // and the top board at 0.78.
    const float ys[] = {0.45f, 0.1f};
    for (int i = 0; i < 2; ++i) {
        const bool locked = i == 1;
        // Everything that slides hangs from this object, including the item inside, so the
        // contents come out together with the tray.
        SceneObject& d = thing(w, c, locked ? "Lower Drawer" : "Upper Drawer", {0, ys[i], 0});
        movingPart(w, d, "Front", lp::BevelBox({wid - 0.08f, drawerH - 0.02f, 0.03f}, 0.01f), front, {0, drawerH * 0.5f, dep * 0.5f});
        movingPart(w, d, "Tray", lp::BevelBox({wid - 0.12f, 0.02f, dep - 0.06f}, 0.004f), wood, {0, 0.02f, 0});
        for (float x : {-1.0f, 1.0f})
            movingPart(w, d, "Wall", lp::BevelBox({0.015f, drawerH - 0.08f, dep - 0.06f}, 0.003f), wood,
                       {x * (wid * 0.5f - 0.07f), drawerH * 0.5f - 0.02f, 0});
        movingPart(w, d, "Knob", engine::meshes::sphere(0.025f, 8, 5), lp::Paint(pal::kMustard, "brass"), {0, drawerH * 0.5f, dep * 0.5f + 0.03f});
        if (locked)
            movingPart(w, d, "Keyhole", engine::meshes::cylinder(0.012f, 0.01f, 8), lp::Paint(Color::rgb8(30, 26, 22)),
                       {0, drawerH * 0.5f + 0.06f, dep * 0.5f + 0.017f}, {90, 0, 0});
        // The front is what the hero points at; the inside stays free to reach into.
        d.addComponent<engine::BoxCollider>(Vec3{wid - 0.08f, drawerH - 0.02f, 0.05f}).setCenter({0, drawerH * 0.5f, dep * 0.5f});
        auto& clips = d.addComponent<engine::AnimationPlayer>();
        // A drawer has one clip for each direction, unlike a door, which runs a single clip
        // backwards. Both are given the same numbers so that closing undoes what opening did.
        clips.addClip(game::ClipFactory::drawerOpen(0.34f, 0.45f));
        clips.addClip(game::ClipFactory::drawerClose(0.34f, 0.45f));
        auto& drawer = d.addComponent<DrawerScript>();
        makeItem(d, ItemType::Drawer, locked ? "Locked Drawer" : "Drawer", InteractionType::Open);
        // What lies inside sits towards the front, where it comes out into the open.
        if (locked) {
            drawer.isLocked = true;
            drawer.KeyID_ToOpen = kDrawerKeyID;
            // The tray is 0.02 thick around y 0.02, so its upper face is at 0.03, where the bag is
            // set down. In depth it sits at 0.23 - 0.16 = 0.07, in the front half of the drawer.
            ItemScript& bag = moneyBag(w, d, {0, 0.03f, dep * 0.5f - 0.16f}, 250);
            // Through this reference DrawerScript turns the bag's collider off at start, so that
            // it cannot be taken through the shut front.
            drawer.itemInDrawer = bag.object().ref();
            out.lockedDrawer = &drawer;
            out.lockedDrawerItem = &bag;
            // The bag is entered twice, here and as lockedDrawerItem, so a loop over moneyBags
            // meets it too.
            out.moneyBags.push_back(&bag);
        } else {
            ItemScript& letter = note(w, d, {0, 0.03f, dep * 0.5f - 0.17f}, 0,
                                      "Dear new neighbour,\n\nThe last owner of this house left in a hurry and "
                                      "locked the lower drawer. The little key went into the bedroom with him; "
                                      "look by the bed.\n\n- Tom from next door");
            drawer.itemInDrawer = letter.object().ref();
            // The chest is built before the other notes are placed, which makes this letter the
            // first entry in notes.
            out.notes.push_back(&letter);
            out.topDrawer = &drawer;
        }
    }
}

// A wall cupboard above the kitchen counter; its door swings out and the key inside can be taken.
void cupboard(engine::World& w, SceneObject& room, HouseItems& out, Vec3 at, float yaw) {
    SceneObject& c = thing(w, room, "Kitchen Cupboard", at, yaw);
    auto body = lp::Paint(Color::rgb8(236, 228, 210), "cupboard_body");
    const float wid = 0.8f, hgt = 0.7f, dep = 0.36f;
    // The cupboard's origin is its centre, not its base: with a height of 0.7 the boards lie near
    // -0.35 and 0.35, and the height given by the caller is that of the middle.
    movingPart(w, c, "Back", lp::BevelBox({wid, hgt, 0.02f}, 0.005f), body, {0, 0, -dep * 0.5f});
    for (float y : {-1.0f, 1.0f})
        movingPart(w, c, "Board", lp::BevelBox({wid, 0.025f, dep}, 0.006f), body, {0, y * (hgt * 0.5f - 0.012f), 0});
    for (float x : {-1.0f, 1.0f})
        movingPart(w, c, "Side", lp::BevelBox({0.025f, hgt, dep}, 0.006f), body, {x * (wid * 0.5f - 0.012f), 0, 0});
    movingPart(w, c, "Shelf", lp::BevelBox({wid - 0.05f, 0.018f, dep - 0.04f}, 0.004f), body, {0, -0.06f, 0});
    // The door's origin is the front edge at -x, and its leaf is drawn from there across the full
    // width. Turning the object therefore swings the leaf about that edge and not about its
    // middle.
    SceneObject& door = thing(w, c, "Door", {-wid * 0.5f, 0, dep * 0.5f});
    movingPart(w, door, "Leaf", lp::BevelBox({wid, hgt, 0.025f}, 0.008f), lp::Paint(pal::kTeal, "cupboard_door"), {wid * 0.5f, 0, 0.012f});
    movingPart(w, door, "Handle", lp::BevelBox({0.02f, 0.12f, 0.03f}, 0.006f), lp::Paint(pal::kSteel), {wid - 0.07f, 0, 0.04f});
    // The sphere surrounds the whole cupboard, the key included, and takes the hero's aim while it
    // is shut. CabinetScript::Open looks for exactly this kind of collider to switch off.
    c.addComponent<engine::SphereCollider>(0.42f);
    // The player sits on the cupboard, yet the moving part is its child, found by the name Door.
    // Renaming that object means changing this text as well.
    c.addComponent<engine::AnimationPlayer>().addClip(game::ClipFactory::cabinetOpen("Door", 110, 0.8f));
    auto& cabinet = c.addComponent<CabinetScript>();
    makeItem(c, ItemType::Cabinet, "Cupboard", InteractionType::Open);
    // The shelf's upper face is at -0.051, so the key at -0.05 lies on it. It hangs from the
    // cupboard and not from the door, and so stays in place when the door swings.
    ItemScript& inside = key(w, c, "Bedroom Key", kBedroomKeyID, {0.05f, -0.05f, 0.0f}, 20, Color::rgb8(190, 196, 204));
    cabinet.itemInCabinet = inside.object().ref();
    out.cabinet = &cabinet;
    out.bedroomKey = &inside;
}

ItemScript& medKit(engine::World& w, SceneObject& room, Vec3 at, float yaw) {
    SceneObject& o = thing(w, room, "Med Kit", at, yaw);
    movingPart(w, o, "Case", lp::BevelBox({0.36f, 0.2f, 0.24f}, 0.03f), lp::Paint(Color::rgb8(240, 240, 236), "medkit"), {0, 0.1f, 0});
    auto red = lp::Paint(Color::rgb8(208, 44, 44), "red_cross");
    // The front of the case is at z 0.12. The bars are 0.01 thick and centred at 0.121, so they
    // stand out by 0.006 and are not lost in the white.
    movingPart(w, o, "Cross", engine::meshes::box({0.14f, 0.05f, 0.01f}), red, {0, 0.11f, 0.121f});
    movingPart(w, o, "Cross", engine::meshes::box({0.05f, 0.14f, 0.01f}), red, {0, 0.11f, 0.121f});
    movingPart(w, o, "Grip", lp::BevelBox({0.12f, 0.03f, 0.03f}, 0.008f), lp::Paint(pal::kSlate), {0, 0.215f, 0});
    o.addComponent<engine::BoxCollider>(Vec3{0.4f, 0.26f, 0.3f}).setCenter({0, 0.12f, 0});
    ItemScript& item = makeItem(o, ItemType::MedKit, "Med Kit", InteractionType::Grab);
    // The listener keeps a reference that can be tested, not a bare pointer, since it may run when
    // the kit is already gone.
    engine::Ref<SceneObject> self = o.ref();
    item.eventToInvokeWhenInteract.addListener(item, [self] {
        if (HeroPlayerScript* hero = HeroPlayerScript::Instance.get()) hero->Heal();
        // Destroying comes last, because the event being run belongs to an item on this very
        // object.
        if (SceneObject* kit = self.get()) kit->world().destroy(*kit);
    });
    return item;
}

// A yellowed notice nailed to the wall; taken down it crumples and drops.
ItemScript& oldPaper(engine::World& w, SceneObject& room, Vec3 at, float yaw) {
    SceneObject& o = thing(w, room, "Old Paper", at, yaw);
    SceneObject& sheet = movingPart(w, o, "Sheet", lp::BevelBox({0.42f, 0.56f, 0.008f}, 0.002f),
                                    lp::Paint(Color::rgb8(214, 196, 150), "old_paper"), {0, 0, 0});
    // Six lines go down from 0.18 to -0.17, with widths of 0.3, 0.27 and 0.24 repeating for a
    // ragged edge. They are children of the sheet, so they follow it when it moves.
    for (int i = 0; i < 6; ++i)
        movingPart(w, sheet, "Line", engine::meshes::box({0.3f - 0.03f * float(i % 3), 0.012f, 0.004f}),
                   lp::Paint(Color::rgb8(120, 96, 70), "faded_ink"), {0, 0.18f - 0.07f * float(i), 0.006f});
    // The crumpling plays on the sheet, while the body and the item are on the object above it.
    // The fall and the crumpling thus move different objects and do not fight over one transform.
    sheet.addComponent<engine::AnimationPlayer>().addClip(game::ClipFactory::oldPaperCrumple());
    movingPart(w, o, "Nail", engine::meshes::cylinder(0.012f, 0.04f, 6), lp::Paint(pal::kSteel), {0, 0.24f, 0.015f}, {90, 0, 0});
    o.addComponent<engine::BoxCollider>(Vec3{0.44f, 0.58f, 0.04f});
    auto& body = o.addComponent<engine::Rigidbody>(0.2f);
    // Being kinematic, having no gravity and having its axes frozen would each keep the paper on
    // the wall, so it drops only once all three are lifted.
    body.setKinematic(true);
    body.setUseGravity(false);
    body.setConstraints(engine::RigidbodyConstraints::FreezeAll);
    return makeItem(o, ItemType::OldPaper, "Old Paper", InteractionType::Remove);
}

// The wheelie bin by the gate: a trigger over its open top swallows what is thrown in, and up
// to two boxes and two trash bags show inside.
void bin(engine::World& w, SceneObject& yard, HouseItems& out, Vec3 at, float yaw) {
    SceneObject& o = thing(w, yard, "Bin", at, yaw);
    auto green = lp::Paint(Color::rgb8(58, 110, 72), "bin_green");
    auto dark = lp::Paint(Color::rgb8(40, 74, 50), "bin_dark");
    const float wid = 1.3f, dep = 1.0f, hgt = 1.0f, wall = 0.06f;
    // A floor and four walls leave the bin hollow, so a thrown box can really fall in. One solid
    // block would throw it back.
    lp::Part(w, &o, "Floor", lp::BevelBox({wid, 0.08f, dep}, 0.02f), dark, {0, 0.12f, 0}, {}, lp::Solid::Box);
    // One pass makes a side wall, a front or back wall and a wheel, and the sign puts the second
    // set opposite. The side walls are centred at 0.62, which brings their outer faces to 0.65,
    // half the width. Both wheels are at the back.
    for (float s : {-1.0f, 1.0f}) {
        lp::Part(w, &o, "Wall", lp::BevelBox({wall, hgt, dep}, 0.015f), green, {s * (wid - wall) * 0.5f, hgt * 0.5f + 0.08f, 0}, {},
                 lp::Solid::Box);
        lp::Part(w, &o, "Wall", lp::BevelBox({wid, hgt, wall}, 0.015f), green, {0, hgt * 0.5f + 0.08f, s * (dep - wall) * 0.5f}, {},
                 lp::Solid::Box);
        lp::Part(w, &o, "Wheel", engine::meshes::cylinder(0.09f, 0.06f, 10), lp::Paint(Color::rgb8(30, 30, 32)),
                 {s * (wid * 0.5f - 0.15f), 0.09f, -dep * 0.5f}, {0, 0, 90});
    }
    lp::Part(w, &o, "Rim", lp::BevelBox({wid + 0.06f, 0.05f, dep + 0.06f}, 0.02f), dark, {0, hgt + 0.09f, 0});
    lp::Part(w, &o, "Lid", lp::BevelBox({wid + 0.04f, 0.04f, 0.5f}, 0.015f), dark, {0, hgt + 0.35f, -dep * 0.5f - 0.08f}, {-70, 0, 0});
    // The trigger is 1.8 by 1.4 by 1.5 and centred at a height of 1.3, so it reaches from 0.6 to
    // 2.0 and 0.25 past the bin on all four sides. A throw that is slightly off still counts, and
    // being a trigger it stops nothing in flight.
    auto& trigger = o.addComponent<engine::BoxCollider>(Vec3{wid + 0.5f, 1.4f, dep + 0.5f});
    trigger.setCenter({0, hgt + 0.3f, 0});
    trigger.setTrigger(true);
    auto& visuals = o.addComponent<BinScript>();
    auto card = lp::Paint(Color::rgb8(196, 150, 100), "cardboard");
    auto bag = lp::Paint(Color::rgb8(40, 40, 44), "bin_bag");
    // The contents are built in advance and left inactive, so filling the bin means showing
    // objects, not making them. The second of each kind lies higher than the first: the boxes at
    // 0.4 and 0.58, the bags at 0.42 and 0.62.
    for (int i = 0; i < 2; ++i) {
        SceneObject& b = movingPart(w, o, "Binned Box", lp::BevelBox({0.5f, 0.4f, 0.45f}, 0.015f), card,
                                    {-0.28f + 0.3f * float(i), 0.4f + 0.18f * float(i), -0.1f + 0.15f * float(i)}, {0, 25.0f * float(i), 8});
        b.setActive(false);
        visuals.Boxes[size_t(i)] = b.ref();
        SceneObject& t = movingPart(w, o, "Binned Bag", engine::meshes::sphere(0.24f, 9, 6), bag,
                                    {0.3f - 0.25f * float(i), 0.42f + 0.2f * float(i), 0.2f - 0.3f * float(i)});
        t.setActive(false);
        visuals.trashBags[size_t(i)] = t.ref();
    }
    // The bin is tagged as an item but offers no interaction of its own; it works through what
    // enters its trigger.
    out.bin = &makeItem(o, ItemType::Bin, "Bin", InteractionType::None);
    out.binVisuals = &visuals;
}

// The notes tell the player where to look, so their words must follow the layout below: the
// bedroom key in the kitchen cupboard, the green bin by the gate, the drawer's key by the bed.
const char* const kWelcomeNote =
    "Welcome home!\n\nThis little house on Front Street is yours now. It has stood empty for a while: "
    "sweep the mud off the floors (pick the broom with 4 and hold the use key), and carry the old boxes "
    "out to the green bin by the gate.\n\nThe bedroom is locked - its key is in the kitchen cupboard.";
const char* const kTownNote =
    "Kestrelway in brief\n\nThe shop is across Front Street, on the square: Greta sells decorations and "
    "posters and will pay no attention to you until you say hello.\n\nThe clock runs fast here. Eat and "
    "drink before you get weak, and sleep once the sun is down - the bed is in the bedroom.";
const char* const kBedroomNote =
    "Things to fix\n\n- the lower drawer in the living room (key by the bed)\n- a picture for the bare wall\n"
    "- the old notice in the kitchen, take it down\n\nWork earns money: every job done pays.";

}  // namespace

// Places things by fixed numbers that suit the walls, doorways and furniture of the house, so a
// change there has to be repeated here. The pointers returned do not keep their objects alive: a
// note is destroyed by Unread and the med kit by its own use, and whoever holds the result must
// not follow those pointers afterwards. A null hud leaves out the progress rings.
HouseItems BuildHouseItems(engine::World& world, SceneObject* hud) {
    HouseItems out;
    SceneObject& house = world.createObject("House Items");
    const float f = kFloor;
    auto teal = lp::Paint(pal::kTeal, "front_door");
    auto tealPanel = lp::Paint(Color::rgb8(44, 112, 114), "door_panel");
    auto innerWood = lp::Paint(Color::rgb8(196, 160, 118), "inner_door");
    auto innerPanel = lp::Paint(Color::rgb8(178, 142, 100), "inner_door_panel");

    // Doors. The front double door (x -2.8 .. -1.2 in the front wall at z 3), both leaves locked.
    out.frontLeft = &doorLeaf(world, house, "Front Door", {-1.2f, f, 3.0f}, 0, 0.8f, true, teal, tealPanel);
    // The left leaf reaches from -1.2 to -1.988 and this one from -2.8 to -2.012. That closes the
    // doorway of 1.6 with a gap of 0.024 in the middle, so the leaves do not touch while swinging.
    out.frontRight = &doorLeaf(world, house, "Front Door", {-2.8f, f, 3.0f}, 0, 0.8f, false, teal, tealPanel);
    // Both leaves need the same key and the same non-zero number, by which FindNeighbour pairs
    // them. The other doors keep 0 and swing alone; another double door would need a number of its
    // own.
    for (DoorScript* d : {out.frontLeft, out.frontRight}) {
        d->isLocked = true;
        d->giveLockMessage = true;
        d->KeyID_ToOpen = kFrontDoorKeyID;
        d->doubleDoorID = 1;
    }
    // Kitchen door in the wall at x 1.5 (doorway z 0.3 .. 1.5), swinging into the living room.
    out.kitchenDoor = &doorLeaf(world, house, "Kitchen Door", {1.5f, f, 0.3f}, -90, 1.2f, false, innerWood, innerPanel);
    // Bedroom door in the hall wall (x -3.55 .. -2.45 at z -1.5), locked with its own key.
    out.bedroomDoor = &doorLeaf(world, house, "Bedroom Door", {-3.55f, f, -1.5f}, 0, 1.1f, false, innerWood, innerPanel);
    // A lock takes the flag and the key's number together. The kitchen and bathroom doors set
    // neither and open at the first try.
    out.bedroomDoor->isLocked = true;
    out.bedroomDoor->giveLockMessage = true;
    out.bedroomDoor->KeyID_ToOpen = kBedroomKeyID;
    out.bathroomDoor = &doorLeaf(world, house, "Bathroom Door", {3.5f, f, -1.5f}, 0, 1.0f, false, innerWood, innerPanel);

    // The front door's key left on the landing by the door, a flower pot beside it.
    {
        SceneObject& pot = thing(world, house, "Flower Pot", {-3.75f, 0, 4.25f});
        lp::Part(world, &pot, "Pot", engine::meshes::cylinder(0.2f, 0.36f, 10), lp::Paint(pal::kBrick, "terracotta"), {0, 0.18f, 0},
                 {}, lp::Solid::Box);
        lp::Part(world, &pot, "Rim", engine::meshes::cylinder(0.23f, 0.06f, 10), lp::Paint(Color::rgb8(150, 70, 50), "pot_rim"),
                 {0, 0.36f, 0});
        lp::Part(world, &pot, "Shrub", engine::meshes::sphere(0.22f, 8, 6), lp::Paint(pal::kLeaf), {0, 0.5f, 0});
        lp::Part(world, &pot, "Shrub", engine::meshes::sphere(0.14f, 7, 5), lp::Paint(Color::rgb8(118, 160, 74)), {0.1f, 0.62f, 0.06f});
        // The key lies outside the front wall at z 3, so it can be reached while the doors are
        // locked. From there the keys form a chain: this one opens the house, the kitchen cupboard
        // holds the bedroom's, and the bedroom holds the one for the lower drawer. Moving a key
        // behind its own lock would break it.
        out.frontKey = &key(world, house, "Front Door Key", kFrontDoorKeyID, {-3.05f, kFloor, 3.75f}, 30, pal::kMustard);
    }

    // Living room: the chest of drawers under the front window, notes, dirt, boxes.
    SceneObject& living = thing(world, house, "Living Room Items", {0, f, 0});
    // The half turn makes the drawers slide towards -z, into the room, with the chest's back to
    // the front wall.
    chest(world, living, out, {0.7f, 0, 2.55f}, 180);
    // Heights here count from the room's floor, since the parent already stands at 0.32: this note
    // lies at 0.42 in the room and at 0.74 in the world.
    out.notes.push_back(&note(world, living, {-4.15f, 0.42f, 1.0f}, 12, kWelcomeNote));
    out.dirt.push_back(&dirt(world, living, hud, {-1.8f, 0, 0.9f}, 0.9f, 0));
    out.dirt.push_back(&dirt(world, living, hud, {-2.3f, 0, -0.85f}, 0.7f, 1));
    out.boxes.push_back(&cardboardBox(world, living, {-0.4f, 0, -0.9f}, 15, {0.5f, 0.4f, 0.45f}));
    out.boxes.push_back(&cardboardBox(world, living, {-5.6f, 0, 2.3f}, -8, {0.45f, 0.36f, 0.4f}));
    out.moneyBags.push_back(&moneyBag(world, living, {-6.0f, 0, -1.1f}, 50));

    // Kitchen: the cupboard with the bedroom key, food and drink, the town note, the old notice.
    SceneObject& kitchen = thing(world, house, "Kitchen Items", {0, f, 0});
    // The height is that of the cupboard's middle, so it hangs from 1.4 to 2.1 above the floor.
    // The turn of -90 points its front towards -x, into the kitchen.
    cupboard(world, kitchen, out, {6.18f, 1.75f, 0.6f}, -90);
    out.notes.push_back(&note(world, kitchen, {3.4f, 0.765f, 1.05f}, -8, kTownNote));
    out.food.push_back(&food(world, kitchen, "Apple", {5.9f, 0.91f, 1.8f}, false));
    out.food.push_back(&food(world, kitchen, "Bread", {5.95f, 0.91f, -0.2f}, false));
    out.drinks.push_back(&food(world, kitchen, "Water", {3.9f, 0.765f, 1.3f}, true));
    out.drinks.push_back(&food(world, kitchen, "Juice", {6.0f, 0.91f, 0.9f}, true));
    out.dirt.push_back(&dirt(world, kitchen, hud, {3.3f, 0, -0.5f}, 0.8f, 2));
    // The barrel is kept among the boxes, because it is carried, thrown and binned in the same
    // way.
    out.boxes.push_back(&trashBarrel(world, kitchen, {2.3f, 0, 2.4f}));
    out.oldPaper = &oldPaper(world, kitchen, {2.6f, 1.6f, -1.35f}, 0);

    // Bedroom: the bed to sleep in, the drawer's key and a note on the night table.
    SceneObject& bedroom = thing(world, house, "Bedroom Items", {0, f, 0});
    {
        // The bed's mattress is what the hero points at.
        SceneObject& o = thing(world, bedroom, "Bed Covers", {-4.8f, 0, -4.6f}, 90);
        // This object has no drawn parts, just a box from 0.3 to 0.6 above the floor. It has to be
        // moved together with the bed it lies over.
        o.addComponent<engine::BoxCollider>(Vec3{1.5f, 0.3f, 2.0f}).setCenter({0, 0.45f, 0.05f});
        out.bed = &makeItem(o, ItemType::Bed, "Bed", InteractionType::Sleep);
    }
    out.drawerKey = &key(world, bedroom, "Drawer Key", kDrawerKeyID, {-2.17f, 0.555f, -5.42f}, -25, Color::rgb8(180, 150, 90));
    out.notes.push_back(&note(world, bedroom, {-1.86f, 0.555f, -5.55f}, 20, kBedroomNote));

    // Bathroom: the med kit by the basin.
    SceneObject& bathroom = thing(world, house, "Bathroom Items", {0, f, 0});
    out.medKit = &medKit(world, bathroom, {2.95f, 0, -5.55f}, 0);

    // Yard: the bin by the gate, flowers to pick, a forgotten money bag by the shed crates.
    SceneObject& yard = thing(world, house, "Yard Items", {0, 0, 0});
    bin(world, yard, out, {-5.6f, 0, 9.6f}, 15);
    const Color petals[] = {Color::rgb8(230, 120, 160), Color::white(), pal::kMustard};
    // The flowers stand in a row at x 3.6, 5.0 and 6.4. The count has to match the number of petal
    // colours, since the index picks from that array.
    for (int i = 0; i < 3; ++i) out.flowers.push_back(&flower(world, yard, {3.6f + 1.4f * float(i), 0.2f, 5.25f}, petals[i]));
    out.moneyBags.push_back(&moneyBag(world, yard, {6.0f, 0, 8.9f}, 40));
    return out;
}

}  // namespace Kestrelway
