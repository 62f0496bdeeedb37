// The armed car looks the same in the menu's street and at the wheel: both are built from the
// one shared model, so every part the menu shows is the very mesh the player drives.

#include "engine/core/world.h"
#include "engine/render/renderers.h"
#include "game/common/car_model.h"
#include "game/common/services.h"
#include "game/frontend/street_backdrop.h"
#include "game/ironrunner/car_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace engine;

// Every renderer below `root` by object name (names are unique within the model), leaving out
// the subtree named `skip`.
std::map<std::string, const MeshRenderer*> renderersOf(SceneObject& root, const std::string& skip = "") {
    std::map<std::string, const MeshRenderer*> out;
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) {
        bool skipped = false;
        for (const SceneObject* o = &r->object(); o && o != &root; o = o->parent()) skipped |= o->name == skip;
        if (!skipped) out.emplace(r->object().name, r);
    }
    return out;
}

TEST(CarModel, TheMenuShowsTheMeshesThePlayerDrives) {
    World world;
    game::installServices(world, {});
    SceneObject& menuCar = game::frontend::BuildCarShape(world, nullptr, {30, 0, 0}, 0, Color::rgb8(200, 90, 30));
    Ironrunner::CarBuildOptions options;
    options.withSound = false;
    options.withInteriorCamera = false;
    Ironrunner::PlayerCar car = Ironrunner::BuildPlayerCar(world, {0, 0, 0}, 0, options);

    const auto menu = renderersOf(menuCar);
    const auto play = renderersOf(*car.root, "Dashboard");  // the dashboard is seen from the seat only
    ASSERT_EQ(menu.size(), play.size());
    for (const char* name : {"Body", "Roof", "Brake Lights", "Reverse Lights", "Wheel Model FL", "Wheel Model RR",
                             "Weapon_MachineGun", "Barrel", "Weapon_MissileLeft", "Weapon_MissileRight"}) {
        ASSERT_TRUE(menu.count(name)) << name;
        ASSERT_TRUE(play.count(name)) << name;
    }
    for (const auto& [name, r] : menu) {
        ASSERT_TRUE(play.count(name)) << name << " is in the menu's car only";
        EXPECT_EQ(r->mesh.get(), play.at(name)->mesh.get()) << name;
        EXPECT_EQ(r->sharedMaterials().size(), play.at(name)->sharedMaterials().size()) << name;
    }
    // The lamps are each car's own: braking in play lights nothing in the menu's street.
    EXPECT_NE(menu.at("Brake Lights")->sharedMaterials()[0].get(), play.at("Brake Lights")->sharedMaterials()[0].get());
    EXPECT_EQ(car.brakeLights, play.at("Brake Lights"));
    // The menu's car stands on its wheels.
    for (const char* wheel : {"Wheel Model FL", "Wheel Model RL"}) {
        EXPECT_NEAR(menu.at(wheel)->object().position().y, game::car_model::kWheelRadius, 0.01f) << wheel;
    }
}

TEST(CarModel, IsMoreThanBoxes) {
    World world;
    SceneObject& root = world.createObject("Car");
    game::CarModel model = game::BuildCarModel(world, root);
    ASSERT_NE(model.body, nullptr);
    const MeshRenderer* body = model.body->getComponent<MeshRenderer>();
    ASSERT_NE(body, nullptr);
    // Armour, trim, glass and lit head lamps, each its own part.
    EXPECT_EQ(body->mesh->submeshCount(), 4);
    ASSERT_EQ(body->sharedMaterials().size(), 4u);
    EXPECT_TRUE(body->sharedMaterials()[3]->isKeywordEnabled("_EMISSION"));
    // A silhouette of a few hundred triangles, not a dozen.
    EXPECT_GT(body->mesh->triangleCount(), 300u);
    EXPECT_LT(body->mesh->triangleCount(), 3000u);
    // Shading baked into the vertices: darker at the sills than on the roof line.
    ASSERT_EQ(body->mesh->colors.size(), body->mesh->positions.size());
    float low = 1, high = 0;
    for (size_t i = 0; i < body->mesh->positions.size(); ++i) {
        const float y = body->mesh->positions[i].y;
        if (y < -0.05f) low = std::min(low, body->mesh->colors[i].r);
        if (y > 1.0f) high = std::max(high, body->mesh->colors[i].r);
    }
    EXPECT_LT(low, high);
    // Without weapons there is no turret or pod.
    SceneObject& parked = world.createObject("Parked");
    game::CarModelOptions plain;
    plain.withWeapons = false;
    game::CarModel unarmed = game::BuildCarModel(world, parked, plain);
    EXPECT_EQ(unarmed.turret, nullptr);
    EXPECT_EQ(parked.findChild("Weapon_MachineGun"), nullptr);
    EXPECT_EQ(unarmed.body->getComponent<MeshRenderer>()->mesh.get(), body->mesh.get());
}

}  // namespace
