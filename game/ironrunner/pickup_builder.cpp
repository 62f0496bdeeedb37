// Pickups a level scatters around: a red jerrycan of fuel, a box of machine-gun belts and a
// missile crate. Each floats above the road, turns slowly and bobs, so it reads from afar.

#include "engine/audio/clip_library.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "game/common/builder_kit.h"
#include "game/common/game_assets.h"
#include "game/ironrunner/collactable_script.h"
#include "game/ironrunner/radar_system.h"
#include "game/ironrunner/world_builders.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ironrunner {

namespace {

using engine::Color;
using engine::Mat4;
using engine::MaterialRef;
using engine::MeshPart;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
namespace meshes = engine::meshes;
using game::kit::glow;
using game::kit::paint;
using game::kit::part;

constexpr float kFloatHeight = 0.9f;   // metres above the ground
constexpr float kTurnSpeed = 90.0f;    // degrees per second
constexpr float kBobHeight = 0.12f;    // metres
constexpr float kBobPeriod = 1.6f;     // seconds
constexpr float kTriggerRadius = 1.3f;  // generous, so a car brushing past still takes it

// Turns and bobs the model on game time, so a paused game holds it still.
class PickupSpin : public engine::Component {
public:
    void update() override {
        const float t = static_cast<float>(world().time().time) + phase_;
        // A full turn takes 4 seconds; the remainder keeps the angle within one turn as game time
        // grows.
        object().setLocalRotation(Quat::euler(0, std::fmod(t * kTurnSpeed, 360.0f), 0));
        // The model swings 0.12 m either side of its parent's height, so it moves between 0.78 and
        // 1.02 m above the position given to BuildPickup. Both local values are overwritten every
        // frame, so an offset set on the model elsewhere would be lost.
        object().setLocalPosition({0, kBobHeight * std::sin(t * 2 * engine::kPi / kBobPeriod), 0});
    }
    // The phase comes from the root's world x, so neighbours do not all move in step: x = 10 gives
    // 3.7, which wraps to 0.5 seconds. The root must be in place before start() runs; pickups with
    // equal x move together.
    void start() override { phase_ = std::fmod(object().root().position().x * 0.37f, kBobPeriod); }

private:
    float phase_ = 0;
};

// Every pickup of a kind shares its model's mesh (made by the first one), so all of them draw
// in one instanced batch.
void show(SceneObject& o, const char* kind, std::vector<std::vector<MeshPart>> groups, std::vector<MaterialRef> materials) {
    // The cache lasts for the whole program and is keyed by kind alone. A later call with the same
    // kind has its geometry ignored, so one name must always stand for one shape.
    static std::map<std::string, engine::MeshRef> made;
    engine::MeshRef& mesh = made[kind];
    if (!mesh) {
        std::vector<MeshPart> all;
        // Each group becomes a single part, so `all` has one entry per group. Callers list one
        // material per group in the same order, and the two lists must be kept in step.
        for (auto& g : groups) all.push_back({meshes::merge(g), Mat4::identity()});
        mesh = meshes::merge(all, materials.size() > 1);
    }
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.mesh = mesh;
    r.setSharedMaterials(std::move(materials));
    r.castShadows = true;
}

void jerrycan(SceneObject& model) {
    // The ribs are 0.22 deep against the body's 0.2, so they stand out by 0.01 on each flank. With
    // equal depths the surfaces would coincide and could flicker.
    std::vector<MeshPart> can = {
        part(meshes::box({0.48f, 0.62f, 0.2f}), {0, 0, 0}),
        // Pressed ribs across the flanks.
        part(meshes::box({0.36f, 0.05f, 0.22f}), {0, 0.12f, 0}, Quat::euler(0, 0, 38)),
        part(meshes::box({0.36f, 0.05f, 0.22f}), {0, 0.12f, 0}, Quat::euler(0, 0, -38)),
    };
    // The handle's posts run from 0.30 to 0.40 in height, starting just inside the body, whose top
    // is at 0.31, and ending in the middle of the bar, so no gap shows.
    std::vector<MeshPart> metal = {
        part(meshes::box({0.32f, 0.05f, 0.06f}), {-0.05f, 0.4f, 0}),  // three-bar handle
        part(meshes::box({0.04f, 0.1f, 0.06f}), {-0.2f, 0.35f, 0}),
        part(meshes::box({0.04f, 0.1f, 0.06f}), {0.1f, 0.35f, 0}),
        part(meshes::cylinder(0.05f, 0.14f, 10), {0.19f, 0.37f, 0}, Quat::euler(0, 0, -30)),  // spout
    };
    show(model, "jerrycan", {can, metal},
         {glow("jerrycan", Color::rgb8(200, 30, 24), Color(0.25f, 0.03f, 0.02f)), paint("jerrycan cap", Color::rgb8(40, 40, 40))});
}

void ammoBox(SceneObject& model) {
    // The lid is slightly wider and deeper than the box and overlaps its top edge: it spans 0.15
    // to 0.21 in height, while the box ends at 0.17.
    std::vector<MeshPart> box = {
        part(meshes::box({0.62f, 0.34f, 0.32f}), {0, 0, 0}),
        part(meshes::box({0.64f, 0.06f, 0.34f}), {0, 0.18f, 0}),  // lid
    };
    std::vector<MeshPart> brass;
    // Seven rounds 0.08 apart run from x = -0.24 to 0.24, centred on the lid. Another count needs
    // another starting offset, half the total span.
    for (int i = 0; i < 7; ++i) {  // a belt of rounds over the lid
        brass.push_back(part(meshes::cylinder(0.025f, 0.12f, 8), {-0.24f + 0.08f * float(i), 0.27f, 0}));
        brass.push_back(part(meshes::cone(0.025f, 0.05f, 8), {-0.24f + 0.08f * float(i), 0.33f, 0}));
    }
    brass.push_back(part(meshes::box({0.1f, 0.04f, 0.05f}), {0, 0.23f, 0.14f}));  // latch
    show(model, "ammo box", {box, brass},
         {paint("ammo box", Color::rgb8(84, 96, 52)), glow("ammo brass", Color::rgb8(214, 170, 70), Color(0.3f, 0.22f, 0.05f))});
}

void missileCrate(SceneObject& model) {
    std::vector<MeshPart> crate = {
        part(meshes::box({0.95f, 0.3f, 0.42f}), {0, 0, 0}),
        part(meshes::box({0.97f, 0.05f, 0.1f}), {0, 0.1f, 0.17f}),
        part(meshes::box({0.97f, 0.05f, 0.1f}), {0, 0.1f, -0.17f}),
    };
    // The quarter turn lays the cylinder along x, from -0.40 to 0.30. The fins sit near its rear
    // end and the tip is placed at 0.30, so a change in length must move both.
    std::vector<MeshPart> body = {
        part(meshes::cylinder(0.08f, 0.7f, 12), {-0.05f, 0.27f, 0}, Quat::euler(0, 0, 90)),
        part(meshes::box({0.02f, 0.16f, 0.2f}), {-0.36f, 0.27f, 0}),  // fins
        part(meshes::box({0.02f, 0.2f, 0.16f}), {-0.36f, 0.27f, 0}),
    };
    std::vector<MeshPart> tip = {part(meshes::cone(0.08f, 0.2f, 12), {0.3f, 0.27f, 0}, Quat::euler(0, 0, -90))};
    show(model, "missile crate", {crate, body, tip},
         {paint("missile crate", Color::rgb8(70, 78, 46)), paint("missile body", Color::rgb8(220, 222, 226)),
          glow("missile tip", Color::rgb8(220, 40, 30), Color(0.4f, 0.05f, 0.03f))});
}

}  // namespace

// Builds a root that stays put, carrying the trigger, pickup script and radar entry, with a child
// model that does the moving. `position` is the ground point, and the returned object lives in the
// world passed in.
engine::SceneObject& BuildPickup(engine::World& world, Vec3 position, CollactableType type, float amount) {
    std::string_view clip;
    // Both ammunition kinds keep this default; only fuel replaces it.
    RadarTargetType radarType = RadarTargetType::Collactable_Ammo;
    std::string name;
    switch (type) {
        case CollactableType::Gasoline:
            name = "Pickup Fuel";
            clip = game::clips::kPickupFuel;
            radarType = RadarTargetType::Collactable_Gas;
            break;
        case CollactableType::AmmoMachinegun:
            name = "Pickup Ammo";
            clip = game::clips::kPickupAmmo;
            break;
        case CollactableType::AmmoMissile:
            name = "Pickup Missiles";
            clip = game::clips::kPickupMissile;
            break;
        default:
            engine::Log::warning("BuildPickup: unknown pickup type {}; building a fuel can", static_cast<int>(type));
            // The type itself is rewritten, so the model, the script and the radar entry all agree
            // on fuel.
            type = CollactableType::Gasoline;
            name = "Pickup Fuel";
            clip = game::clips::kPickupFuel;
            radarType = RadarTargetType::Collactable_Gas;
            break;
    }
    int32_t whole = 0;
    // The finite test is needed for NaN, which would pass both comparisons. The upper limit keeps
    // the rounded value within int32_t. A rejected amount still produces a pickup, with Amount 0,
    // while 12.5 rounds to 13.
    if (!std::isfinite(amount) || amount < 0 || amount > 1e6f) {
        engine::Log::warning("BuildPickup: amount {} for '{}' is not a sensible count; it gives nothing", amount, name);
    } else {
        whole = static_cast<int32_t>(std::lround(amount));
    }

    SceneObject& root = world.createObject(name);
    root.setPosition(position + Vec3{0, kFloatHeight, 0});
    // The trigger is on the root, so it does not bob with the model. Centred 0.9 m up with a
    // radius of 1.3 m, it reaches from 0.4 m below the given position to 2.2 m above it.
    auto& volume = root.addComponent<engine::SphereCollider>(kTriggerRadius);
    volume.setTrigger(true);

    // The model needs its own object because PickupSpin overwrites local position; on the
    // parentless root that would drag the pickup to the world origin.
    SceneObject& model = world.createObject("Model", &root);
    switch (type) {
        case CollactableType::AmmoMachinegun: ammoBox(model); break;
        case CollactableType::AmmoMissile: missileCrate(model); break;
        default: jerrycan(model); break;
    }
    model.addComponent<PickupSpin>();

    auto& pickup = root.addComponent<CollactableScript>();
    pickup.collactableType = type;
    pickup.Amount = whole;
    pickup.audioClip = game::GameAssets::of(world).clip(clip);
    root.addComponent<RadarItem>().TargetType = radarType;
    return root;
}

}  // namespace Ironrunner
