/*
 * Plays the town by turning the lowest open task into a queue of steps and running the front one
 * each frame until it reports success or times out. Steps do not move the hero themselves: they
 * set walking, looking, key and click requests, mostly through walking and aimAt, and
 * applyControls passes these to the input service at the end of the frame. The axes are zeroed at
 * the start of each update, so a movement lasts only while a step keeps asking for it. If the
 * queue runs dry with the task still open, the task is planned again.
 */
#include "game/kestrelway/demo/town_demo_driver.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/navigation_service.h"
#include "engine/physics/collider.h"
#include "engine/ui/selectable.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/inventory_manager.h"
#include "game/kestrelway/economy/mechanic_selection_manager.h"
#include "game/kestrelway/economy/object_placing.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/items/doors.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/tasks/task_manager.h"
#include "game/kestrelway/town/day_night_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace Kestrelway {

using engine::KeyCode;
using engine::SceneObject;
using engine::Vec3;

namespace {

// The plot's rooms and yard as the demo walks them: spots joined where a person can pass (the
// house is an obstacle to the town's navigation, so inside the fence these stand in for it).
enum class Region { Town, Yard, Living, Kitchen, Bedroom, Bathroom };

struct Spot {
    float x, z;
    Region region;
};

// The test against this edge is strict, so the gate spot at exactly 11.8 still counts as yard.
constexpr float kPlotEdge = 11.8f;
// A spot's position in this array is its id in kLinks, kStreet and kBinSide and in the bare
// indexes used by plan, routeTo and walking. Add new spots at the end, or all of those shift.
const Spot kSpots[] = {
    {-2.0f, 13.6f, Region::Town},    // 0 the street outside the gate
    {-2.0f, 11.8f, Region::Yard},    // 1 the gate
    {-2.0f, 7.5f, Region::Yard},     // 2 the path
    {-4.3f, 9.0f, Region::Yard},     // 3 beside the bin
    {-2.0f, 4.4f, Region::Yard},     // 4 the porch
    {-2.0f, 2.2f, Region::Living},   // 5 inside the front door
    {-2.0f, 0.5f, Region::Living},   // 6 the middle of the living room
    {0.6f, 0.9f, Region::Living},    // 7 before the kitchen door
    {2.35f, 1.8f, Region::Kitchen},  // 8 behind it, clear of the leaf's swing
    {2.6f, -0.6f, Region::Kitchen},  // 9 the kitchen's south-west corner
    {-3.0f, -0.6f, Region::Living},  // 10 before the bedroom door
    {-3.0f, -2.5f, Region::Bedroom}, // 11 behind it
    {-3.4f, -3.9f, Region::Bedroom}, // 12 the bedroom
    {-4.6f, 2.2f, Region::Living},   // 13 the living room's west end, behind the coffee table
    {-0.3f, 1.4f, Region::Living},   // 14 the living room's east end
    {4.9f, -0.4f, Region::Kitchen},  // 15 by the stove end of the counter
    {5.0f, 2.2f, Region::Kitchen},   // 16 by the cupboard end of the counter
};
constexpr int kStreet = 0, kBinSide = 3;

// Links are walked both ways. The door is compared with scene object names in routeTo, so renaming
// a door in the scene needs the same change here.
struct Link {
    int a, b;
    const char* door;  // the door on the way, by name, or null
};
const Link kLinks[] = {{0, 1, nullptr}, {1, 2, nullptr},        {1, 3, nullptr},         {2, 3, nullptr},
                       {2, 4, nullptr}, {4, 5, "Front Door"},   {5, 6, nullptr},         {5, 13, nullptr},
                       {5, 14, nullptr}, {6, 7, nullptr},       {6, 10, nullptr},        {6, 13, nullptr},
                       {6, 14, nullptr}, {14, 7, nullptr},      {7, 8, "Kitchen Door"},  {8, 9, nullptr},
                       {10, 11, "Bedroom Door"}, {11, 12, nullptr}, {13, 10, nullptr},
                       {9, 15, nullptr}, {15, 16, nullptr}};

// The order of the tests matters: outside the plot first, then outside the house walls, and only
// then the rooms. Spot 8 at (2.35, 1.8) passes the first two, lies north of -1.5 and east of 1.5,
// and so is kitchen.
Region RegionOf(Vec3 p) {
    if (std::abs(p.x) > kPlotEdge || std::abs(p.z) > kPlotEdge) return Region::Town;
    if (p.z > 3.0f || p.x < -6.5f || p.x > 6.5f || p.z < -6.0f) return Region::Yard;
    if (p.z > -1.5f) return p.x < 1.5f ? Region::Living : Region::Kitchen;
    return p.x < 1.5f ? Region::Bedroom : Region::Bathroom;
}

Vec3 SpotAt(int i) {
    const Spot& s = kSpots[i];
    const bool indoors = s.region != Region::Town && s.region != Region::Yard;
    return {s.x, indoors ? kHouseFloorHeight : 0.0f, s.z};
}

// Height is left out, so the step between the ground and the house floor never keeps the hero from
// arriving.
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Gives the same angle above -180 and up to 180, so a turn goes the short way round: 350 becomes
// -10 and -190 becomes 170.
float Wrap(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

// The middle of what the crosshair should rest on.
Vec3 AimPointOf(const SceneObject& o) {
    Vec3 lo, hi;
    // The object's own collider comes first, then the first enabled one among its children, and
    // the origin only when neither has bounds.
    if (const auto* c = o.getComponent<engine::Collider>(); c && c->enabled() && c->worldBounds(lo, hi))
        return (lo + hi) * 0.5f;
    for (const auto* c : o.getComponentsInChildren<engine::Collider>())
        if (c->enabled() && c->worldBounds(lo, hi)) return (lo + hi) * 0.5f;
    return o.position();
}

// A spot on a wide, flat thing (a rug) on the side towards `from`, a little in from its edge.
Vec3 NearEdgeOf(const SceneObject& o, Vec3 from) {
    const Vec3 centre = AimPointOf(o);
    Vec3 lo, hi;
    const auto* c = o.getComponent<engine::Collider>();
    if (!c || !c->worldBounds(lo, hi)) return centre;
    // Half the shorter side less 0.25 m: a rug of 2 by 3 m gives 0.75. A rug narrower than half a
    // metre gives zero, which is its centre.
    const float reach = std::max(0.0f, std::min(hi.x - lo.x, hi.z - lo.z) * 0.5f - 0.25f);
    Vec3 to{from.x - centre.x, 0, from.z - centre.z};
    // Directly over the centre there is no direction to normalize.
    if (to.length() < 1e-3f) return centre;
    return centre + to.normalized() * std::min(reach, to.length());
}

bool Shown(const engine::Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }

AdvancedGameManager* Wallet() { return AdvancedGameManager::Instance.get(); }

Mode CurrentMode() {
    const AdvancedGameManager* m = Wallet();
    return m ? m->CurrentMode : Mode::Free;
}

bool Live(const SceneObject* o) { return o && !o->isDestroyed() && o->activeInHierarchy(); }

}  // namespace

// ---------------------------------------------------------------------------------------------

void TownDemoDriver::start() { engine::Log::info("Demo mode: the hero lives the day by itself"); }

// Hands the axes back to real input. heldUse_ records whether E was last injected as held, so E is
// released only if the driver is holding it.
void TownDemoDriver::onDisable() {
    if (auto* input = world().service<engine::InputService>()) {
        input->clearAxisOverrides();
        if (heldUse_) input->injectKey(KeyCode::E, false);
    }
    heldUse_ = false;
}

SceneObject* TownDemoDriver::hero() const {
    HeroPlayerScript* h = HeroPlayerScript::Instance.get();
    return h ? &h->object() : nullptr;
}

// Falls back to 1.6 m above the hero's origin while there is no main camera, and to the world
// origin without a hero.
Vec3 TownDemoDriver::eye() const {
    const AdvancedGameManager* m = Wallet();
    if (m && m->CameraMain) return m->CameraMain->position();
    const SceneObject* h = hero();
    return h ? h->position() + Vec3{0, 1.6f, 0} : Vec3{};
}

// The lowest id wins, so tasks are worked in number order even when several are open. Zero means
// no task, so no real task may use it as its id.
int TownDemoDriver::openTask() const {
    const TaskManager* tasks = TaskManager::Instance.get();
    if (!tasks) return 0;
    int best = 0;
    for (const TaskItem& t : tasks->Tasks) {
        if (t.isDone || !t.isAssigned || !tasks->FindEntry(t.ID)) continue;
        if (best == 0 || t.ID < best) best = t.ID;
    }
    return best;
}

// A start of -1 marks a step that has not run yet; update stamps the time on its first run, so
// waiting in the queue does not use up the timeout.
void TownDemoDriver::add(std::string what, std::function<bool()> run, float timeout) {
    steps_.push_back({std::move(what), std::move(run), -1, timeout});
}

// --- building blocks ----------------------------------------------------------------------------

void TownDemoDriver::walkTo(Vec3 to, float radius) {
    add("walk", [this, to, radius] { return walking(to, radius); }, 90);
}

namespace {

// How far off (flat) to stand from a point to reach it with the crosshair: near enough for the
// hero's reach, far enough that the look need not tip past its limit.
float ReachDistance(float below) {
    // For a point 1 m below the eye, 1.9 m of reach allows 1.62 m along the ground and the 56
    // degree look limit asks for at least 0.67, so the hero stands at 1.15. At 1.6 m below, the
    // look limit would need 1.08 but the reach ends at 1.02; reach wins and 1.02 is returned.
    const float reach = 1.9f;
    const float most = std::sqrt(std::max(0.0f, reach * reach - below * below));
    const float least = below > 0 ? below / std::tan(56.0f * engine::kDegToRad) : 0.0f;
    if (least >= most) return std::max(0.3f, most);
    return std::clamp((least + most) * 0.5f, 0.6f, 1.2f);
}

}  // namespace

bool TownDemoDriver::standOffAndAim(SceneObject& o) { return standOffAndAim(AimPointOf(o)); }

// Turns to the point on each call and returns true only when the view has settled and no walking,
// pushing or side step is under way. The distance may still be off when furniture blocks the way,
// so callers also compare InteractableObject with what they want to use.
bool TownDemoDriver::standOffAndAim(Vec3 point) {
    const Vec3 e = eye();
    SceneObject* h = hero();
    if (!h) return false;
    const float want = ReachDistance(e.y - point.y);
    const float d = Flat(h->position(), point);
    const bool aimed = aimAt(point);
    // Far off, walking takes over, and its own look replaces the one aimAt has just set.
    if (d > want + 0.9f) {
        walking(point, want);
        return false;
    }
    const double now = world().time().time;
    // Remembers when the hero last moved more than 5 cm, which is how the code below notices that
    // a push leads nowhere.
    if (Flat(h->position(), standPos_) > 0.05f) {
        standPos_ = h->position();
        standMovedAt_ = now;
    }
    if (now < sideStepUntil_) {
        strafe_ = sideStepLeft_ ? -0.8f : 0.8f;
        forward_ = d > want ? 0.3f : 0.0f;
        return false;
    }
    // Closer or further as the reach needs, unless something is in the way (a counter).
    const uint64_t frame = world().time().frameCount;
    if (std::abs(d - want) > 0.15f && now > standBlockedUntil_) {
        // A gap in the frames means the last push had ended, so the time spent standing still
        // before this one must not count as being blocked.
        if (frame > standPushFrame_ + 1) standMovedAt_ = now;  // a fresh push
        standPushFrame_ = frame;
        if (now - standMovedAt_ < 0.8) {
            forward_ = d > want ? 0.45f : -0.45f;
            return false;
        }
        // After 0.8 s of pushing without moving, the distance is accepted as it is for two
        // seconds. If it is still more than 0.3 m too far at 1.2 s, the side step below gets its
        // turn.
        standBlockedUntil_ = now + 2.0;
    }
    // Held off out of reach by furniture: round it a little, another way each time.
    if (d > want + 0.3f && now - standMovedAt_ > 1.2) {
        sideStepLeft_ = !sideStepLeft_;
        sideStepUntil_ = now + 0.5;
        standMovedAt_ = now;
        return false;
    }
    return aimed;
}

// Queues two steps, which share the object found through target because they run in different
// frames. The search is repeated each frame of the walk, so the hero can change to a nearer match
// on the way. When nothing is found, both steps finish at once, so plans may ask for things that
// are already gone.
void TownDemoDriver::useThing(std::function<SceneObject*()> find, const std::string& what, float holdSeconds) {
    // Walk up to it, put the crosshair on it and use it: a tap of the use key, or a hold.
    auto target = std::make_shared<engine::Ref<SceneObject>>();
    add("walk to " + what, [this, find, target] {
        SceneObject* o = find();
        if (!o) return true;
        *target = o->ref();
        return walking(o->position(), 1.4f);
    }, 90);
    add("use " + what, [this, target, holdSeconds, begun = std::make_shared<double>(-1)]() mutable {
        SceneObject* o = target->get();
        // A target that has vanished or been hidden counts as used; this also ends a hold whose
        // work removed the thing.
        if (!Live(o)) {
            holdUse_ = false;
            return true;
        }
        HeroPlayerScript* h = HeroPlayerScript::Instance.get();
        // The crosshair must rest on this very object, otherwise the key would act on whatever
        // else is in front of the hero.
        const bool onIt = standOffAndAim(*o) && h && h->InteractableObject.get() == o;
        if (!onIt) {
            // A hold already begun survives small corrections of stance as long as the crosshair
            // stays on the target; in other cases the key is let go.
            if (!(holdSeconds > 0 && holdUse_ && h && h->InteractableObject.get() == o)) holdUse_ = false;
            return false;
        }
        const double now = world().time().time;
        if (holdSeconds > 0) {
            holdUse_ = true;
            if (*begun < 0) *begun = now;
            if (now - *begun > holdSeconds) {
                holdUse_ = false;
                return true;
            }
            return false;
        }
        // lastTapAt_ is shared by the steps, so a tap made by the step before also delays this
        // one.
        if (now - lastTapAt_ < 0.6) return false;
        lastTapAt_ = now;
        tapNow_.push_back(KeyCode::E);
        return true;
    }, 25);
}

// The short wait afterwards lets applyControls press the key in this frame and release it in the
// next before another step acts.
void TownDemoDriver::tap(KeyCode key, const std::string& what) {
    add(what, [this, key] {
        tapNow_.push_back(key);
        return true;
    });
    wait(0.2f);
}

void TownDemoDriver::wait(float seconds) {
    // Set on the first run, not when the plan is made, because many steps may come before this
    // one. The shared pointer keeps the value if the function object is copied.
    auto until = std::make_shared<double>(-1);
    add("wait", [this, seconds, until] {
        const double now = world().time().time;
        if (*until < 0) *until = now + seconds;
        return now >= *until;
    });
}

void TownDemoDriver::waitUntil(std::function<bool()> done, const std::string& what, float timeout) {
    add(what, std::move(done), timeout);
}

// The button is looked up every frame, since it may appear only after an earlier press has opened
// its panel. It must stay visible and usable for the whole of pressDelay; if it goes away, the
// delay starts over.
void TownDemoDriver::pressButton(std::function<engine::Button*()> find, const std::string& what) {
    auto since = std::make_shared<double>(-1);
    add("press " + what, [this, find, since, what] {
        engine::Button* b = find();
        if (!b || !b->object().activeInHierarchy() || !b->interactable()) {
            *since = -1;
            return false;
        }
        // Unscaled time keeps the delay running while the game's own time is slowed or stopped.
        const double now = world().time().unscaledTime;
        if (*since < 0) *since = now;
        if (now - *since < pressDelay) return false;
        engine::Log::info("Demo mode presses {}", what);
        b->press();
        return true;
    }, 15);
    wait(0.3f);
}

namespace {

// Only visible objects count, so a hidden panel with a button of the same name is passed over.
engine::Button* ButtonNamed(engine::World& world, const std::string& name) {
    for (SceneObject* o : world.objects()) {
        if (o->isDestroyed() || o->name != name || !o->activeInHierarchy()) continue;
        if (auto* b = o->getComponent<engine::Button>()) return b;
    }
    return nullptr;
}

// The shop's or the bag's entry for a piece, when it is on screen.
engine::Button* EntryFor(const std::string& piece) {
    const InventoryManager* inv = InventoryManager::Instance.get();
    if (!inv) return nullptr;
    for (const auto& e : inv->Inventories) {
        EquipmentScript* entry = e.get();
        if (!entry || !entry->EquipmentDetail || entry->EquipmentDetail->Name != piece) continue;
        // A hidden entry does not end the search, because the same piece may be listed again in
        // the panel that is open.
        if (!entry->object().activeInHierarchy()) continue;
        return entry->object().getComponent<engine::Button>();
    }
    return nullptr;
}

// The bag's entry for the first carried food (or drink).
engine::Button* FoodEntry(bool food) {
    // Finds the button through the item's name: each visible child of the container is matched to
    // the inventory's item list. Having a FoodAmount makes an item food, and everything without
    // one counts as drink, as in Carried.
    const InventoryManager* inv = InventoryManager::Instance.get();
    const GameCanvas* s = GameCanvas::Instance.get();
    if (!inv || !s || !s->Container_FoodDrink) return nullptr;
    for (SceneObject* child : s->Container_FoodDrink->children()) {
        if (child->isDestroyed() || !child->activeInHierarchy()) continue;
        const auto* c = child->getComponent<FoodDrinkConsume>();
        if (!c) continue;
        for (const FoodDrinkItem& item : inv->FoodAndDrinks) {
            if (item.Name != c->ItemName()) continue;
            const bool isFood = item.FoodAmount.has_value();
            if (isFood == food) return child->getComponent<engine::Button>();
        }
    }
    return nullptr;
}

// Adds up the stored counts, so it works while the bag is closed and has no entries on screen.
int Carried(engine::World& world, bool food) {
    const InventoryManager* inv = InventoryManager::Instance.get();
    if (!inv) return 0;
    int n = 0;
    for (const FoodDrinkItem& item : inv->FoodAndDrinks)
        if (item.FoodAmount.has_value() == food) n += world.settings().getInt(StorageKey(item.Name), 0);
    return n;
}

// The first piece of furniture standing in the house: the one the demo uses and repairs.
SceneObject* PlacedDecoration() {
    const InventoryManager* inv = InventoryManager::Instance.get();
    if (!inv) return nullptr;
    for (const auto& r : inv->CurrentEquipmentList) {
        const auto* d = r ? r->getComponent<PhysicalEquipmentDetails>() : nullptr;
        if (d && d->equipmentType == EquipmentType::Decoration) return r.get();
    }
    return nullptr;
}

bool ToolsOpen() {
    const MechanicSelectionManager* m = MechanicSelectionManager::Instance.get();
    return m && Shown(m->Panel_MechanicSelection);
}

}  // namespace

void TownDemoDriver::openBagAndEat(bool food, bool drink) {
    // Finishes when the panel is seen open, not when the key is sent, so a tap that had no effect
    // is repeated after 0.6 s. In a mode other than Free it presses nothing and waits, up to the
    // timeout.
    add("open the bag", [this] {
        if (CurrentMode() == Mode::InMechanicSelecting && ToolsOpen()) return true;
        if (CurrentMode() != Mode::Free) return false;
        const double now = world().time().unscaledTime;
        if (now - lastTapAt_ < 0.6) return false;
        lastTapAt_ = now;
        tapNow_.push_back(KeyCode::Tab);
        return false;
    }, 10);
    if (food) pressButton([] { return FoodEntry(true); }, "the food in the bag");
    if (drink) pressButton([] { return FoodEntry(false); }, "the drink in the bag");
    closeEveryPanel();
}

// Taps one key at a time until the mode is Free and neither the pause nor a note is showing, so
// panels lying over each other close one by one. The tools close with Tab and the rest with
// Escape. With nothing open it sends no key at all.
void TownDemoDriver::closeEveryPanel() {
    add("close the panels", [this] {
        const GameCanvas* s = GameCanvas::Instance.get();
        const bool open = CurrentMode() != Mode::Free || (s && (s->isPaused || Shown(s->Panel_Note)));
        if (!open) return true;
        const double now = world().time().unscaledTime;
        if (now - lastTapAt_ < 0.6) return false;
        lastTapAt_ = now;
        tapNow_.push_back(CurrentMode() == Mode::InMechanicSelecting ? KeyCode::Tab : KeyCode::Escape);
        return false;
    }, 10);
}

// --- the chain ------------------------------------------------------------------------------------

namespace {

// Measures in a straight line with height included, and on a tie keeps the object met first.
SceneObject* NearestItem(engine::World& world, Vec3 from, const std::function<bool(const ItemScript&)>& wanted) {
    SceneObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (SceneObject* o : world.objects()) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        const ItemScript* item = o->getComponent<ItemScript>();
        if (!item || !item->enabled() || !wanted(*item)) continue;
        const float d = Vec3::distance(o->position(), from);
        if (d < bestDistance) {
            bestDistance = d;
            best = o;
        }
    }
    return best;
}

}  // namespace

// Throws away the old queue, route and key hold, so nothing half done carries over into the new
// plan. Every plan begins by closing the panels, because walking and tapping E need the Free mode.
// For a task without a case here, that is the whole plan.
void TownDemoDriver::plan(int task) {
    steps_.clear();
    keepDoorsOpen_ = false;
    route_.clear();
    routed_ = false;
    holdUse_ = false;
    closeEveryPanel();
    // The finder searches from where the hero stands at each call. It keeps the bare pointer, so a
    // name must outlive the plan, as the string literals below do.
    const auto named = [this](const char* itemName) {
        return [this, itemName]() -> SceneObject* {
            const SceneObject* h = hero();
            return NearestItem(world(), h ? h->position() : Vec3{}, [&](const ItemScript& i) { return i.Name == itemName; });
        };
    };
    switch (task) {
        case 1:
            tap(KeyCode::Alpha1, "free hands");
            useThing(named("Front Door Key"), "the front door key");
            break;
        case 2:
            useThing([this] { return world().find("Front Door"); }, "the front door");
            // Using the door only starts it; the walk inside waits until it reports itself open,
            // or five seconds at most.
            waitUntil([this] {
                const SceneObject* d = world().find("Front Door");
                const DoorScript* door = d ? d->getComponent<DoorScript>() : nullptr;
                return !door || door->isOpened;
            }, "the door opens", 5);
            walkTo(SpotAt(6));
            break;
        case 3:
            // Any note will do; the nearest one lying out in the open (not in a shut drawer).
            useThing([this]() -> SceneObject* {
                const SceneObject* h = hero();
                return NearestItem(world(), h ? h->position() : Vec3{}, [](const ItemScript& i) {
                    if (i.itemType != ItemType::Note) return false;
                    for (const SceneObject* o = i.object().parent(); o; o = o->parent())
                        if (o->getComponent<DrawerScript>() || o->getComponent<CabinetScript>()) return false;
                    return true;
                });
            }, "the note");
            wait(1.5f);
            tap(KeyCode::E, "put the note down");
            break;
        case 4: {
            tap(KeyCode::Alpha4, "take the broom");
            // Each round takes the nearest dirt still lying about and holds the key for three
            // seconds. With fewer than three spots left, the spare rounds find nothing and pass.
            for (int i = 0; i < 3; ++i) {
                useThing(named("Dirt"), "the dirt", 3.0f);
                wait(0.3f);
            }
            // While in the kitchen, take what there is to eat and drink for later.
            tap(KeyCode::Alpha1, "free hands");
            for (const char* food : {"Water", "Apple", "Juice", "Bread"}) useThing(named(food), food);
            break;
        }
        case 5: {
            tap(KeyCode::Alpha1, "free hands");
            // Boxes go out through doors that a full pair of hands cannot open: open them first.
            keepDoorsOpen_ = true;
            add("open the kitchen door", [this] {
                SceneObject* leaf = world().find("Kitchen Door");
                DoorScript* door = leaf ? leaf->getComponent<DoorScript>() : nullptr;
                if (!door || door->isOpened) return true;
                const SceneObject* h = hero();
                // Spot 8 is behind the door and spot 7 before it, so the hero opens it from the
                // side he is on and need not pass through it.
                const Vec3 side = SpotAt(RegionOf(h->position()) == Region::Kitchen ? 8 : 7);
                if (!walking(side, 0.4f)) return false;
                HeroPlayerScript* hs = HeroPlayerScript::Instance.get();
                const double now = world().time().time;
                // The same key opens and shuts a door, so taps stay 1.2 s apart; a second one too
                // early could undo the first.
                if (aimAt(AimPointOf(*leaf)) && hs && hs->InteractableObject.get() == leaf && now - doorTriedAt_ > 1.2) {
                    doorTriedAt_ = now;
                    tapNow_.push_back(KeyCode::E);
                }
                return false;
            }, 20);
            wait(1.6f);
            for (int i = 0; i < 3; ++i) {
                useThing([this] {
                    const SceneObject* h = hero();
                    return NearestItem(world(), h ? h->position() : Vec3{}, [](const ItemScript& it) {
                        // The front wall stands at about z = 3, so a box already dropped at the
                        // bin, near z = 9, is not fetched again.
                        return it.itemType == ItemType::Box && it.object().parent() != nullptr &&
                               it.object().position().z < 3.2f;  // still in the house
                    });
                }, "a box");
                waitUntil([] {
                    const HeroPlayerScript* h = HeroPlayerScript::Instance.get();
                    return h && h->isHoldingBox;
                }, "carry it", 3);
                walkTo(SpotAt(kBinSide), 0.5f);
                add("throw it into the bin", [this] {
                    const HeroPlayerScript* h = HeroPlayerScript::Instance.get();
                    // Empty hands end the step, whether the throw has worked or no box was picked
                    // up in the first place. That is why the tap below returns false: the next
                    // frames check whether it took effect, and try again if not.
                    if (!h || !h->isHoldingBox) return true;
                    SceneObject* bin = world().find("Bin");
                    if (!bin) return true;
                    if (!aimAt(AimPointOf(*bin) + Vec3{0, 0.3f, 0})) return false;
                    const double now = world().time().time;
                    if (now - lastTapAt_ < 0.6) return false;
                    lastTapAt_ = now;
                    tapNow_.push_back(KeyCode::E);
                    return false;
                }, 10);
                wait(1.5f);
            }
            break;
        }
        case 6:
        case 7: {
            const auto seller = [this]() -> SceneObject* {
                return NearestItem(world(), Vec3{}, [](const ItemScript& i) { return i.itemType == ItemType::Seller; });
            };
            tap(KeyCode::Alpha1, "free hands");
            add("walk to the shop", [this] {
                SceneObject* shop = world().find("Seller Shop");
                if (!shop) return true;
                // The point is given in the shop's own frame, so it stays in front of the shop
                // wherever that stands and however it is turned.
                return walking(shop->transformPoint({0, 0, 6.5f}), 1.0f);
            }, 120);
            useThing(seller, "the seller");
            // Task 6 ends with meeting the seller; task 7 goes on to buy.
            if (task == 6) break;
            // Each tap moves the talk on, and the step ends once the mode shows the seller's list.
            // The pause of 1.2 s keeps taps from running together, and a seller more than 2.3 m
            // away is walked up to again.
            add("talk until the shop opens", [this, seller] {
                if (CurrentMode() == Mode::InSellerList) return true;
                SceneObject* s = seller();
                if (!s) return false;
                if (Flat(s->position(), hero()->position()) > 2.3f) {
                    walking(s->position(), 0.85f);
                    return false;
                }
                HeroPlayerScript* h = HeroPlayerScript::Instance.get();
                if (!aimAt(AimPointOf(*s)) || !h || h->InteractableObject.get() != s) return false;
                const double now = world().time().time;
                if (now - lastTapAt_ < 1.2) return false;
                lastTapAt_ = now;
                tapNow_.push_back(KeyCode::E);
                return false;
            }, 30);
            pressButton([this] { return ButtonNamed(world(), "Tab_Decoration"); }, "the decorations");
            pressButton([] { return EntryFor("Round Rug"); }, "Round Rug");
            pressButton([this] { return ButtonNamed(world(), "Tab_Poster"); }, "the posters");
            pressButton([] { return EntryFor("Mountain Poster"); }, "Mountain Poster");
            closeEveryPanel();
            break;
        }
        case 8:
        case 9: {
            const bool poster = task == 9;
            const std::string piece = poster ? "Mountain Poster" : "Round Rug";
            // The setting named after the piece holds how many are in the bag. plan(7) clears the
            // steps queued so far, so this must return straight after it. When the shopping is
            // done and this task is still open, update plans it again, now with the piece in hand.
            if (world().settings().getInt(piece, 0) <= 0) {
                // Nothing in the bag to place: back to the shop first.
                plan(7);
                return;
            }
            // The rug on the open floor by the kitchen wall, the poster on the front wall beside
            // the door, between the door and the window.
            walkTo(poster ? Vec3{-0.4f, kHouseFloorHeight, 1.5f} : Vec3{-1.5f, kHouseFloorHeight, 0.6f}, 0.35f);
            add("face the spot", [this, poster] {
                // The poster is aimed 1.5 m above the floor on the front wall, the rug at the
                // floor itself.
                const Vec3 at = poster ? Vec3{-0.4f, kHouseFloorHeight + 1.5f, 2.9f} : Vec3{0.0f, kHouseFloorHeight, 0.6f};
                return aimAt(at);
            }, 5);
            add("open the tools", [this] {
                if (ToolsOpen()) return true;
                const double now = world().time().unscaledTime;
                if (now - lastTapAt_ < 0.6 || CurrentMode() != Mode::Free) return false;
                lastTapAt_ = now;
                tapNow_.push_back(KeyCode::Tab);
                return false;
            }, 10);
            pressButton([this] { return ButtonNamed(world(), "Button_Build"); }, "build");
            pressButton([this, poster] { return ButtonNamed(world(), poster ? "Tab_Poster" : "Tab_Decoration"); },
                        poster ? "the posters" : "the decorations");
            pressButton([piece] { return EntryFor(piece); }, piece);
            add("place it", [this, poster] {
                // Leaving the locating mode is the sign that the piece was set down, so the click
                // itself does not end the step.
                if (CurrentMode() != Mode::InInventoryLocating) return true;
                const InventoryManager* inv = InventoryManager::Instance.get();
                const ObjectPlacing* placing = inv ? inv->PlacingScript() : nullptr;
                const SceneObject* copy = inv ? inv->CreatedObject.get() : nullptr;
                // Sweep the look slowly over the spot until the piece shows it fits.
                const double t = world().time().time;
                // The swing takes about nine seconds and moves the aim half a metre to each side
                // for the poster (25 times 0.02) and 0.75 m for the rug, so the 30 s timeout
                // allows about three full sweeps.
                const float sway = float(std::sin(t * 0.7)) * 25.0f;
                const Vec3 at = poster ? Vec3{-0.4f + sway * 0.02f, kHouseFloorHeight + 1.5f, 2.9f}
                                       : Vec3{0.0f, kHouseFloorHeight, 0.6f + sway * 0.03f};
                lookTowards(at);
                // No new click is asked for while the release of the last one is due, so each
                // press is a separate one.
                if (placing && placing->CanLocate && copy && copy->activeInHierarchy() && !clickRelease_) clickNow_ = true;
                return false;
            }, 30);
            break;
        }
        case 10:
            add("look at the rug and use it until it wears", [this] {
                SceneObject* rug = PlacedDecoration();
                if (!rug) return true;
                const auto* d = rug->getComponent<PhysicalEquipmentDetails>();
                // Any loss of health is enough wear, and a rug already worn needs no more use.
                if (d->Health < d->TotalHealth) return true;
                HeroPlayerScript* h = HeroPlayerScript::Instance.get();
                // Aims at the near edge, since the middle of a wide rug may lie out of the hero's
                // reach.
                if (!standOffAndAim(NearEdgeOf(*rug, hero()->position())) || !h || !h->GrableObject) return false;
                const double now = world().time().time;
                if (now - lastTapAt_ < 0.6) return false;
                lastTapAt_ = now;
                tapNow_.push_back(KeyCode::E);
                return false;
            }, 30);
            tap(KeyCode::Alpha2, "take the wrench");
            add("repair it", [this] {
                HeroPlayerScript* h = HeroPlayerScript::Instance.get();
                PhysicalEquipmentDetails* d = h ? h->GrableObject.get() : nullptr;
                // With nothing under the crosshair, the hero steps up to the rug again; R is
                // tapped only once something is there.
                if (!d) {
                    if (SceneObject* rug = PlacedDecoration()) standOffAndAim(NearEdgeOf(*rug, hero()->position()));
                    return false;
                }
                if (d->Health >= d->TotalHealth) return true;
                const double now = world().time().time;
                if (now - lastTapAt_ < 0.6) return false;
                lastTapAt_ = now;
                tapNow_.push_back(KeyCode::R);
                return false;
            }, 20);
            tap(KeyCode::Alpha1, "free hands");
            break;
        case 11:
            // Counted when the plan is made, not when the step runs. If either food or drink is
            // lacking, all four kinds are looked for, and those not found are skipped.
            if (Carried(world(), true) == 0 || Carried(world(), false) == 0) {
                for (const char* food : {"Apple", "Bread", "Water", "Juice"}) useThing(named(food), food);
            }
            openBagAndEat(true, true);
            break;
        case 12:
            tap(KeyCode::Alpha1, "free hands");
            add("open the cupboard", [this] {
                SceneObject* c = world().find("Kitchen Cupboard");
                const CabinetScript* cabinet = c ? c->getComponent<CabinetScript>() : nullptr;
                if (!cabinet || cabinet->isOpened) return true;
                if (!walking({5.0f, kHouseFloorHeight, 0.6f}, 0.4f)) return false;
                HeroPlayerScript* h = HeroPlayerScript::Instance.get();
                if (!aimAt(AimPointOf(*c)) || !h || h->InteractableObject.get() != c) return false;
                const double now = world().time().time;
                if (now - lastTapAt_ < 0.8) return false;
                lastTapAt_ = now;
                tapNow_.push_back(KeyCode::E);
                return false;
            }, 30);
            // Lets the cupboard door finish moving before the key is looked for.
            wait(1.3f);
            useThing(named("Bedroom Key"), "the bedroom key");
            add("wait for the sunset", [] {
                const DayNightManager* clock = DayNightManager::Instance.get();
                // The clock counts seconds of the day and the night crosses midnight, hence the
                // two tests joined by or. With a sunset at 18 and a sunrise at 6, the bed is free
                // from 64800 upwards and again up to 21600.
                return !clock || clock->time >= clock->sunSetHour * 3600.0f || clock->time <= clock->sunRiseHour * 3600.0f;
            }, 2000);
            useThing(named("Bed"), "the bed");
            break;
        default: break;
    }
}

// --- controls --------------------------------------------------------------------------------------

void TownDemoDriver::lookTowards(Vec3 point) {
    const CameraScript* cam = CameraScript::Instance.get();
    if (!cam) return;
    const Vec3 d = point - eye();
    const float flat = std::hypot(d.x, d.z);
    const float wantYaw = std::atan2(d.x, d.z) * engine::kRadToDeg;
    const float wantPitch = std::atan2(-d.y, std::max(flat, 1e-3f)) * engine::kRadToDeg;
    // The floor of 0.05 keeps a sensitivity of zero from dividing by zero.
    const float s = std::max(0.05f, world().settings().getFloat("MouseSensivity", 1.0f));
    // From 350 to 10 degrees this turns by 20, not back by 340. The limit per frame spreads a
    // large turn over several frames.
    const float yawErr = std::clamp(Wrap(wantYaw - cam->h), -maxTurnPerFrame, maxTurnPerFrame);
    const float pitchErr = std::clamp(wantPitch - cam->v, -maxTurnPerFrame, maxTurnPerFrame);
    lookX_ = yawErr / (cam->horizontalRotationSpeed * s);
    // The camera's pitch grows downwards while the mouse axis grows upwards, hence the minus.
    lookY_ = -pitchErr / (cam->verticalRotationSpeed * s);
}

bool TownDemoDriver::aimAt(Vec3 point) {
    lookTowards(point);
    // Settled when the view itself (not only where it is turning to) points there.
    const AdvancedGameManager* m = Wallet();
    const SceneObject* camera = m ? m->CameraMain.get() : nullptr;
    if (!camera) return false;
    const Vec3 want = (point - eye()).normalized();
    // Four degrees is about 8 cm off at 1.2 m, close enough for most things but no proof of a hit.
    // Without a main camera nothing ever counts as aimed.
    return Vec3::angle(camera->forward(), want) < 4.0f;
}

// Fills route_ with points and routeDoors_ with the door to open before each of them; the two must
// stay the same length, because walking reads both with one index. A trip between town and plot is
// joined at the street spot, and inside the plot the way follows kLinks.
void TownDemoDriver::routeTo(Vec3 from, Vec3 to) {
    route_.clear();
    routeDoors_.clear();
    // The largest index stands for no door to shut, since routeIndex_ never reaches it.
    routeShut_ = size_t(-1);
    routeIndex_ = 0;
    routeGoal_ = to;
    routed_ = true;
    const Region a = RegionOf(from), b = RegionOf(to);
    auto* nav = world().service<engine::NavigationService>();
    const bool town = nav && nav->hasNavigation();
    if (a == Region::Town && b == Region::Town) {
        // Near enough to see: straight there (the shop's inside is off the town's navigation).
        if (town && Flat(from, to) > 9.0f) route_ = nav->findPath(from, nav->nearestPoint(to, 6).value_or(to));
        // Short trips, a town without navigation and a search that finds nothing all leave the
        // route empty, and then the hero walks straight to the goal.
        if (route_.empty()) route_ = {to};
        routeDoors_.assign(route_.size(), nullptr);
        // The path may end at the nearest walkable point up to 6 m away, so its last point is
        // replaced by the real goal.
        route_.back() = to;
        return;
    }
    // Through the plot's spots; the town's part goes by its navigation to the street spot.
    const auto nearest = [](Vec3 p, Region r) {
        int best = -1;
        float bd = std::numeric_limits<float>::max();
        for (int i = 0; i < int(std::size(kSpots)); ++i) {
            if (kSpots[i].region != r) continue;
            const float d = Flat(p, SpotAt(i));
            if (d < bd) {
                bd = d;
                best = i;
            }
        }
        return best;
    };
    // The bathroom has no spots of its own, so the kitchen's stand in for it.
    const int start = a == Region::Town ? kStreet : nearest(from, a == Region::Bathroom ? Region::Kitchen : a);
    const int goal = b == Region::Town ? kStreet : nearest(to, b == Region::Bathroom ? Region::Kitchen : b);
    if (a == Region::Town && town) {
        for (Vec3 p : nav->findPath(from, SpotAt(kStreet))) {
            route_.push_back(p);
            routeDoors_.push_back(nullptr);
        }
    }
    // Breadth first over the few spots.
    const int n = int(std::size(kSpots));
    // Here -2 means not reached yet and -1 marks the start, which also ends the walk back along
    // the chain.
    std::vector<int> prev(n, -2);
    std::vector<const char*> via(n, nullptr);
    std::queue<int> open;
    if (start >= 0) {
        prev[start] = -1;
        open.push(start);
    }
    // Finds the way with the fewest links, which need not be the shortest in metres. From the
    // street to the middle of the living room it gives 0, 1, 2, 4, 5, 6, with the front door noted
    // at spot 5.
    while (!open.empty()) {
        const int at = open.front();
        open.pop();
        if (at == goal) break;
        for (const Link& l : kLinks) {
            const int next = l.a == at ? l.b : l.b == at ? l.a : -1;
            if (next < 0 || prev[next] != -2) continue;
            prev[next] = at;
            via[next] = l.door;
            open.push(next);
        }
    }
    std::vector<int> chain;
    if (goal >= 0 && prev[goal] != -2)
        for (int at = goal; at >= 0; at = prev[at]) chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    for (size_t k = 0; k < chain.size(); ++k) {
        const int i = chain[k];
        // The kitchen door opens into the kitchen's way: shut it behind, going in.
        if (k > 0 && chain[k - 1] == 8 && i != 7 && !keepDoorsOpen_) routeShut_ = route_.size();
        route_.push_back(SpotAt(i));
        DoorScript* door = nullptr;
        if (via[i]) {
            // The leaf nearest the way through.
            float bd = 3.0f;
            // Several objects may share the door's name, so the nearest within 3 m is taken. If
            // none is that near, the entry stays null and the hero walks on without stopping.
            for (SceneObject* o : world().objects()) {
                if (o->isDestroyed() || o->name != via[i]) continue;
                auto* d = o->getComponent<DoorScript>();
                const float dist = Flat(o->position(), SpotAt(i));
                if (d && dist < bd) {
                    bd = dist;
                    door = d;
                }
            }
        }
        routeDoors_.push_back(door);
    }
    if (b == Region::Town && town) {
        for (Vec3 p : nav->findPath(SpotAt(kStreet), nav->nearestPoint(to, 6).value_or(to))) {
            route_.push_back(p);
            routeDoors_.push_back(nullptr);
        }
    }
    // The last point is the exact goal, because the spots only lead near it.
    route_.push_back(to);
    routeDoors_.push_back(nullptr);
}

// Moves one frame along the route and returns true on arrival. Special cases come first and return
// early: opening a door, waiting for its swing, shutting the kitchen door. Only then are steering
// and the check for being stuck reached. A caller has to keep calling it each frame.
bool TownDemoDriver::walking(Vec3 to, float radius) {
    SceneObject* h = hero();
    if (!h) return false;
    const Vec3 p = h->position();
    const double now = world().time().time;
    if (Flat(p, to) <= radius) {
        forward_ = strafe_ = 0;
        routed_ = false;
        return true;
    }
    // A goal that has moved more than half a metre gets a new route; smaller shifts keep the old
    // one, so a drifting target does not cost a search each frame.
    if (!routed_ || Flat(routeGoal_, to) > 0.5f) routeTo(p, to);
    while (routeIndex_ + 1 < route_.size() && Flat(p, route_[routeIndex_]) < 0.45f) ++routeIndex_;
    // A closed door on the way is opened first, as a person would.
    if (routeIndex_ < routeDoors_.size()) {
        if (DoorScript* door = routeDoors_[routeIndex_]; door && !door->isOpened && Flat(p, door->object().position()) < 2.2f) {
            forward_ = strafe_ = 0;
            SceneObject& leaf = door->object();
            HeroPlayerScript* hs = HeroPlayerScript::Instance.get();
            if (aimAt(AimPointOf(leaf)) && hs && hs->InteractableObject.get() == &leaf && now - doorTriedAt_ > 1.2) {
                doorTriedAt_ = now;
                tapNow_.push_back(KeyCode::E);
            } else if (hs && hs->InteractableObject.get() != &leaf && Flat(p, leaf.position()) > 1.2f) {
                forward_ = 0.5f;  // a step closer
            }
            // Standing at a door is intended, so the timer for being stuck is held back here and
            // in the other waiting branches.
            lastMoveAt_ = now;
            return false;
        }
    }
    // A door just used is left to finish its swing before anyone walks into it.
    if (now - doorTriedAt_ < 1.6) {
        forward_ = strafe_ = 0;
        lastMoveAt_ = now;
        return false;
    }
    // Waits until the hero is inside the kitchen, so the door is not shut in front of him.
    if (routeIndex_ == routeShut_ && (!route_.empty() && RegionOf(p) == Region::Kitchen)) {
        SceneObject* leaf = nullptr;
        for (SceneObject* o : world().objects())
            if (!o->isDestroyed() && o->name == "Kitchen Door") leaf = o;
        DoorScript* door = leaf ? leaf->getComponent<DoorScript>() : nullptr;
        if (!door || !door->isOpened) {
            routeShut_ = size_t(-1);
        } else if (Flat(p, leaf->position()) < 1.5f) {
            // Out of the leaf's way first.
            const Vec3 clear = SpotAt(8);
            lookTowards({clear.x, eye().y, clear.z});
            forward_ = 0.6f;
            lastMoveAt_ = now;
            return false;
        } else {
            forward_ = strafe_ = 0;
            HeroPlayerScript* hs = HeroPlayerScript::Instance.get();
            if (aimAt(AimPointOf(*leaf)) && hs && hs->InteractableObject.get() == leaf && now - doorTriedAt_ > 1.2) {
                doorTriedAt_ = now;
                tapNow_.push_back(KeyCode::E);
            }
            lastMoveAt_ = now;
            return false;
        }
    }
    // If the index has run past the end, the last point is used.
    const Vec3 next = route_.empty() ? to : route_[std::min(routeIndex_, route_.size() - 1)];
    // Aims at eye height, so the view stays level while walking.
    lookTowards({next.x, eye().y, next.z});
    // Walk the way the body faces now (it follows the view a little behind the look's target).
    const AdvancedGameManager* wallet = Wallet();
    const SceneObject* view = wallet ? wallet->CameraMain.get() : nullptr;
    const Vec3 facing = view ? view->forward() : h->forward();
    const float err = std::abs(Wrap(std::atan2(next.x - p.x, next.z - p.z) * engine::kRadToDeg -
                                    std::atan2(facing.x, facing.z) * engine::kRadToDeg));
    const float dist = Flat(p, next);
    // Within 20 degrees the hero walks at full speed, up to 60 at half, and beyond that he turns
    // on the spot. Near a point the middle speed drops to 0.2, so that he does not circle round
    // it.
    forward_ = err < 20 ? 1.0f : err < 60 ? (dist < 1.5f ? 0.2f : 0.5f) : 0.0f;
    strafe_ = 0;
    // Stuck on a corner or a piece of furniture: a step aside, and near the goal, good enough.
    if (Flat(p, lastPos_) > 0.15f) {
        lastPos_ = p;
        lastMoveAt_ = now;
    } else if (now - lastMoveAt_ > 1.5) {
        // With a radius of 1.4 m, being held up at 2.3 m still counts as arrived; standOffAndAim
        // can close the rest.
        if (Flat(p, to) < radius + 1.0f) {
            routed_ = false;
            forward_ = 0;
            return true;
        }
        sideStepUntil_ = now + 0.6;
        lastMoveAt_ = now;
        routed_ = false;  // and find the way again from here
    }
    // Overrides the steering above for 0.6 s. standOffAndAim shares this timer, so its side steps
    // show here too if it hands over to walking.
    if (now < sideStepUntil_) {
        strafe_ = 1;
        forward_ = -0.3f;
    }
    return false;
}

// Releases the keys of the last frame before pressing new ones, so a tap stays down for one frame
// and the same key can be tapped again in the next.
void TownDemoDriver::applyControls() {
    auto* input = world().service<engine::InputService>();
    if (!input) return;
    input->setAxisOverride("Horizontal", strafe_);
    input->setAxisOverride("Vertical", forward_);
    input->setAxisOverride("Mouse X", lookX_);
    input->setAxisOverride("Mouse Y", lookY_);
    for (KeyCode k : releaseNext_) input->injectKey(k, false);
    releaseNext_.clear();
    for (KeyCode k : tapNow_) {
        input->injectKey(k, true);
        releaseNext_.push_back(k);
    }
    tapNow_.clear();
    // Sends only changes, so a long hold is one press and one release.
    if (holdUse_ != heldUse_) {
        input->injectKey(KeyCode::E, holdUse_);
        heldUse_ = holdUse_;
    }
    // A click is pressed in one frame and released in the next; a request made in the release
    // frame is dropped.
    if (clickRelease_) {
        input->injectMouseButton(0, false);
        clickRelease_ = false;
    } else if (clickNow_) {
        input->injectMouseButton(0, true);
        clickRelease_ = true;
    }
    clickNow_ = false;
}

void TownDemoDriver::update() {
    forward_ = strafe_ = lookX_ = lookY_ = 0;
    const HeroPlayerScript* h = HeroPlayerScript::Instance.get();
    const GameCanvas* screen = GameCanvas::Instance.get();
    const double now = world().time().time;
    // The queue is left alone here, so the work can go on once the hero is back.
    if (!h || h->IsDead() || (screen && Shown(screen->Panel_GameOver))) {
        holdUse_ = false;
        // As a player would: a moment to read the panel, then a new day (progress is kept).
        if (screen && Shown(screen->Panel_GameOver)) {
            const double real = world().time().unscaledTime;
            if (gameOverSince_ < 0) gameOverSince_ = real;
            if (real - gameOverSince_ > 2.0) {
                for (engine::Button* b : screen->Panel_GameOver->getComponentsInChildren<engine::Button>()) {
                    if (b->object().name != "Button_Restart" || !b->object().activeInHierarchy()) continue;
                    engine::Log::info("Demo mode presses {}", b->object().name);
                    // Puts the start far in the future, so the wait stays negative and the button
                    // is not pressed again.
                    gameOverSince_ = real + 1e9;  // once
                    b->press();
                    break;
                }
            }
        }
        applyControls();
        return;
    }

    // Low on food or drink: eat or drink from the bag between two steps.
    const bool free = CurrentMode() == Mode::Free && !h->isHoldingBox && !holdUse_;
    const bool hungry = h->Fullness < lowBar && Carried(world(), true) > 0;
    const bool thirsty = h->Hydration < lowBar && Carried(world(), false) > 0;
    // Task 11 is itself about eating and drinking, so it is left to its own plan. The 15 s pause
    // keeps a meal that did not help enough from following straight on another.
    if (!eatingNow_ && free && (hungry || thirsty) && now - lastMealAt_ > 15 && openTask() != 11) {
        eatingNow_ = true;
        lastMealAt_ = now;
        std::vector<Step> rest;
        // The meal goes to the front and the interrupted steps are put back behind it, in their
        // old order. Their start times are cleared, or the time spent eating would count against
        // the timeout of the step that was running.
        rest.swap(steps_);
        openBagAndEat(hungry, thirsty);
        add("back to work", [this] {
            eatingNow_ = false;
            return true;
        });
        for (Step& s : rest) {
            s.startedAt = -1;
            steps_.push_back(std::move(s));
        }
        routed_ = false;
    }

    const int task = openTask();
    if (task != task_) {
        task_ = task;
        // If the task goes away for a while and the same one comes back, the plan already queued
        // is kept.
        if (task != 0 && task != plannedFor_) {
            plannedFor_ = task;
            engine::Log::info("Demo mode works on task {}", task);
            plan(task);
        }
    }
    if (steps_.empty() && task_ != 0 && now >= replanAt_) {
        // The plan ran out and the task is still open: look again and try once more.
        replanAt_ = now + 2.0;
        plan(task_);
    }

    if (!steps_.empty()) {
        // This reference is used again after the run, so a step must not add to or clear the queue
        // while it runs.
        Step& step = steps_.front();
        if (step.startedAt < 0) step.startedAt = now;
        doing_ = step.what;
        bool finished = step.run();
        // A step that times out counts as finished and the next one starts. If that leaves the
        // task undone, the replanning above tries it again.
        if (!finished && now - step.startedAt > step.timeout) {
            engine::Log::info("Demo mode gives up on \"{}\"", step.what);
            finished = true;
            holdUse_ = false;
        }
        if (finished && !steps_.empty()) {
            steps_.erase(steps_.begin());
            // The next step finds its own way from where the hero stands now.
            routed_ = false;
        }
    } else {
        doing_.clear();
    }
    // Sent even with no step to run, so the zeroed axes bring the hero to a stop.
    applyControls();
}

}  // namespace Kestrelway
