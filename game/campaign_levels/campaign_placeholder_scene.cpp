/*
 * Builds a plain street scene in which the campaign's rules can run without a car. It sets up the
 * camera, the managers and the quest screens first, then makes three switched-off levels, loads a
 * quest for each and creates one quest item per objective. The LevelManager receives the levels in
 * title order, and each level holds its items in the order of its quest's objectives.
 */
#include "game/campaign_levels/campaign_placeholder_scene.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "game/campaign/level.h"
#include "game/campaign/quest_item.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/save_manager.h"
#include "game/campaign/screens/quest_screen_look.h"
#include "game/frontend/front_scenes.h"
#include "game/frontend/street_backdrop.h"

#include <memory>
#include <string>

namespace game::campaign_levels {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;

namespace {

// A glowing post marking a quest item, with the trigger the car drives into.
Campaign::QuestItem& questItem(engine::World& world, SceneObject& level, const std::string& id, Vec3 position,
                               const engine::MaterialRef& glow) {
    // The item is parented to its level, so it is live only while both it and the level are
    // switched on.
    SceneObject& o = world.createObject("QuestItem " + id, &level);
    o.setPosition(position);
    auto& box = o.addComponent<engine::BoxCollider>(Vec3{6, 4, 6});
    box.setTrigger(true);
    // The box is 4 high, so a centre at 2 makes it reach from the ground up to 4.
    box.setCenter({0, 2, 0});
    SceneObject& beacon = world.createObject("Beacon", &o);
    // Half of the post's height of 3, which stands its foot on the ground.
    beacon.setLocalPosition({0, 1.5f, 0});
    beacon.addComponent<engine::MeshRenderer>(engine::meshes::cylinder(1.2f, 3.0f, 24), glow);
    auto& item = o.addComponent<Campaign::QuestItem>();
    // The objective's id ties the trigger to the quest data; it has to be the same string the
    // quest uses.
    item.objectiveId = id;
    o.setActive(false);
    return item;
}

void buildCampaignPlaceholder(engine::World& world) {
    frontend::addAdvertisingHook(world);
    frontend::StreetOptions options;
    options.houses = 5;
    frontend::BuildStreet(world, options);

    SceneObject& camObject = world.createObject("Main Camera");
    camObject.setTag("MainCamera");
    camObject.setPosition({0, 26, -46});
    camObject.lookAt({0, 0, 0});
    camObject.addComponent<engine::Camera>().fieldOfView = 55;
    camObject.addComponent<engine::AudioListener>();

    SceneObject& managers = world.createObject("Campaign");
    managers.addComponent<Campaign::QuestManager>();
    managers.addComponent<Campaign::SaveManager>();
    auto& levels = managers.addComponent<Campaign::LevelManager>();
    Campaign::BuildQuestScreens(world);

    // One material is shared by the posts of all three levels, so a change to it shows on all of
    // them.
    auto glow = std::make_shared<engine::Material>("quest_glow", Color{0.35f, 0.85f, 1.0f, 0.55f});
    glow->setBlendMode(engine::BlendMode::Transparent);
    glow->setColor("_EmissionColor", Color{0.3f, 0.8f, 1.0f, 1});
    glow->enableKeyword("_EMISSION");

    const char* titles[] = {"Morning Patrol", "Market Square Siege", "Dam Road Breakout"};
    for (int i = 0; i < 3; ++i) {
        SceneObject& levelObject = world.createObject("Level " + std::to_string(i + 1));
        // Levels start switched off; nothing in this builder switches one on.
        levelObject.setActive(false);
        auto& level = levelObject.addComponent<Campaign::Level>();
        level.levelData.QuestData = Campaign::LoadQuestData(world, Campaign::QuestDataPath(titles[i]));
        // A level whose quest fails to load is still added to the list below, with no items, so
        // the later levels keep their places.
        if (!level.levelData.QuestData) {
            engine::Log::warning("Campaign: the quest \"{}\" is missing; level {} offers nothing", titles[i], i + 1);
        } else {
            const auto& objectives = level.levelData.QuestData->objectives;
            for (size_t k = 0; k < objectives.size(); ++k) {
                // Items run down the street 12 apart, alternating sides: the first at x -1.5, z
                // -24, the second at 1.5, -12, the third at -1.5, 0.
                float z = -24.0f + float(k) * 12.0f;
                float x = (k % 2 == 0) ? -1.5f : 1.5f;
                level.levelData.QuestItems.push_back(&questItem(world, levelObject, objectives[k].id, {x, 0, z}, glow));
            }
        }
        levels.Levels.push_back(&level);
    }
}

}  // namespace

void buildCampaignPlaceholderScene(engine::World& world) { buildCampaignPlaceholder(world); }

}  // namespace game::campaign_levels
