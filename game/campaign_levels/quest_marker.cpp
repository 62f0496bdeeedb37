/*
 * Builds the visible marker and trigger of a quest objective and animates its floating part.
 * BuildQuestMarker makes a switched-off item under the level, hangs the ring, beam, gem and lamp
 * below it, and gives the QuestBeacon a reference to the gem to move. Meshes and materials are
 * created on the first call and shared by later markers, so changing one changes them all.
 */
#include "game/campaign_levels/quest_marker.h"

#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "game/campaign/quest_item.h"
#include "game/campaign/quest_manager.h"

#include <cmath>

namespace game::campaign_levels {

using engine::Color;
using engine::SceneObject;

namespace {

// A flat ring in the xz plane facing up.
engine::MeshRef ringMesh(float inner, float outer, int segments) {
    // Builds pairs of inner and outer points around the circle and joins neighbouring pairs with
    // two triangles. The segment count must be positive, because the angle is divided by it.
    auto m = std::make_shared<engine::Mesh>();
    m->name = "quest ring";
    // Runs one step past the last segment, so the seam has its own points with u at 1 instead of
    // jumping back to 0. With 40 segments that makes 41 pairs, or 82 points.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * engine::kPi * float(i) / float(segments);
        float c = std::cos(a), s = std::sin(a);
        m->positions.push_back({c * inner, 0, s * inner});
        m->positions.push_back({c * outer, 0, s * outer});
        m->normals.push_back(Vec3::up());
        m->normals.push_back(Vec3::up());
        m->uvs.push_back({float(i) / float(segments), 0});
        m->uvs.push_back({float(i) / float(segments), 1});
    }
    for (uint32_t i = 0; i < uint32_t(segments); ++i) {
        // Segment 0 uses points 0 to 3 and gives the triangles 0, 2, 1 and 1, 2, 3; the next
        // starts at point 2, sharing an edge with it.
        uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        // Wound so the faces point up (see the winding rule of engine meshes).
        for (uint32_t idx : {a, c, b, b, c, d}) m->indices.push_back(idx);
    }
    // The normals are worked out from the winding to test it. If the first points down, swapping
    // two corners of each triangle turns the ring over.
    m->recalculateNormals();
    if (m->normals[0].y < 0) {
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) std::swap(m->indices[i + 1], m->indices[i + 2]);
    }
    m->normals.clear();
    m->finish();
    return m;
}

engine::MaterialRef glowMaterial(const char* name, Color color, engine::BlendMode blend) {
    auto m = std::make_shared<engine::Material>(name, color);
    m->setColor("_EmissionColor", color);
    m->enableKeyword("_EMISSION");
    m->setBlendMode(blend);
    m->unlit = true;
    m->doubleSided = true;
    return m;
}

}  // namespace

void QuestBeacon::update() {
    SceneObject* m = marker.get();
    // The marker may have been destroyed while the beacon lives on.
    if (!m) return;
    float t = float(world().time().time);
    // Position and angle are computed from the clock rather than added up, so they do not drift
    // with the frame rate. By default the gem moves between 2.8 and 3.6, about 3.1 seconds a
    // cycle, and turns once in 4 seconds.
    m->setLocalPosition({0, baseHeight + bobHeight * std::sin(t * 2.0f), 0});
    m->setLocalEulerAngles({0, std::fmod(t * degreesPerSecond, 360.0f), 0});
}

Campaign::QuestItem& BuildQuestMarker(engine::World& world, SceneObject& levelRoot, const std::string& objectiveId,
                                      Vec3 position, const RadarTagger& radar) {
    // The ring's outer radius is half the trigger's width, so it touches the middle of the box's
    // sides: 4 outside and 3.36 inside.
    static const engine::MeshRef ring = ringMesh(kQuestItemSize * 0.42f, kQuestItemSize * 0.5f, 40);
    static const engine::MeshRef beam = engine::meshes::cylinder(0.45f, 26, 12);
    static const engine::MeshRef gem = engine::meshes::sphere(0.7f, 4, 2);
    static const auto ringGlow = glowMaterial("quest ring", Color(1.0f, 0.78f, 0.2f), engine::BlendMode::Additive);
    static const auto beamGlow = glowMaterial("quest beam", Color(1.0f, 0.7f, 0.15f, 0.35f), engine::BlendMode::Additive);
    static const auto gemGlow = glowMaterial("quest marker", Color(1.0f, 0.85f, 0.3f), engine::BlendMode::Opaque);

    SceneObject& item = world.createObject("Quest Item " + objectiveId, &levelRoot);
    item.setPosition(position);
    item.setActive(false);

    auto& trigger = item.addComponent<engine::BoxCollider>(Vec3{kQuestItemSize, 4, kQuestItemSize});
    // Half the box's height, so the trigger starts at the item's own level and not below it.
    trigger.setCenter({0, 2, 0});
    trigger.setTrigger(true);
    auto& quest = item.addComponent<Campaign::QuestItem>();
    quest.objectiveId = objectiveId;

    SceneObject& ringObject = world.createObject("Ring", &item);
    // Raised slightly so the flat ring does not lie in the same plane as the road.
    ringObject.setLocalPosition({0, 0.12f, 0});
    auto& ringRenderer = ringObject.addComponent<engine::MeshRenderer>(ring, ringGlow);
    ringRenderer.castShadows = false;

    SceneObject& beamObject = world.createObject("Beam", &item);
    // Half of the beam's length of 26, so it rises from the ground.
    beamObject.setLocalPosition({0, 13, 0});
    auto& beamRenderer = beamObject.addComponent<engine::MeshRenderer>(beam, beamGlow);
    beamRenderer.castShadows = false;

    SceneObject& marker = world.createObject("Marker", &item);
    // The same height as QuestBeacon's default baseHeight. The beacon overwrites this position on
    // update, so a change of height has to be made in both places.
    marker.setLocalPosition({0, 3.2f, 0});
    marker.setLocalScale({1, 1.6f, 1});
    marker.addComponent<engine::MeshRenderer>(gem, gemGlow).castShadows = false;

    SceneObject& lamp = world.createObject("Lamp", &item);
    lamp.setLocalPosition({0, 3, 0});
    auto& light = lamp.addComponent<engine::Light>();
    light.type = engine::LightType::Point;
    light.color = Color(1.0f, 0.8f, 0.35f);
    light.intensity = 2.5f;
    light.range = 16;

    auto& beacon = item.addComponent<QuestBeacon>();
    beacon.marker = marker.ref();
    // The tagger is optional; with an empty one the marker stays off the radar.
    if (radar) radar(item, Ironrunner::RadarTargetType::QuestItem);
    return quest;
}

}  // namespace game::campaign_levels
