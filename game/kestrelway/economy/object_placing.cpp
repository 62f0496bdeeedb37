/*
 * Turns trigger contacts into a yes or no for the copy being placed, and shows it as a colour. The
 * trigger callbacks only record what is touched, in isTriggeringCorrect and list; update reads
 * both at intervals and sets CanLocate and the colour. start saves the glow of each material
 * before the first painting, and onDestroy puts it back.
 */
#include "game/kestrelway/economy/object_placing.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"

#include <algorithm>

namespace Kestrelway {

namespace {
constexpr engine::Color kGreen{0, 1, 0, 1};
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr const char* kEmissionColor = "_EmissionColor";
constexpr const char* kEmission = "_EMISSION";
}  // namespace

void ObjectPlacing::registerOperations(engine::OperationTableBuilder<ObjectPlacing>& ops) {
    ops.add("MakeRed", &ObjectPlacing::MakeRed);
}

EquipmentType ObjectPlacing::type() const {
    const auto* details = object().getComponent<PhysicalEquipmentDetails>();
    return details ? details->equipmentType : EquipmentType::Decoration;
}

void ObjectPlacing::start() {
    meshRenderers.clear();
    glows_.clear();
    for (engine::MeshRenderer* r : object().getComponentsInChildren<engine::MeshRenderer>(true)) {
        meshRenderers.emplace_back(r);
        // materials() gives this copy its own materials, so painting them does not colour other
        // objects; paint reaches the same ones through sharedMaterials.
        for (const auto& m : r->materials()) {
            // The keyword's state is saved before the next line enables it; the other way round
            // every material would be recorded as glowing.
            glows_.push_back({m, m->getColor(kEmissionColor), m->isKeywordEnabled(kEmission)});
            m->enableKeyword(kEmission);
        }
    }
    spriteRenderer = object().getComponentInChildren<engine::SpriteRenderer>(true);
}

void ObjectPlacing::paint(bool green) {
    for (const auto& r : meshRenderers) {
        engine::MeshRenderer* renderer = r.get();
        if (!renderer) continue;
        // The copy's own materials, made when placing began; a new copy every time would leave
        // the glow behind when placing ends.
        for (const auto& m : renderer->sharedMaterials()) m->setColor(kEmissionColor, green ? kGreen : kRed);
    }
}

void ObjectPlacing::update() {
    const float now = float(world().time().time);
    // Checks run a little over 0.2 seconds apart: after one at 3.0, the next comes on the first
    // frame past 3.2. CanLocate can therefore lag behind the contacts by that much.
    if (!(now > LastTime + 0.2f)) return;
    LastTime = now;
    CanLocate = isTriggeringCorrect;
    if (type() == EquipmentType::Poster) {
        if (!list.empty()) {
            if (engine::SceneObject* wall = list.front().get()) {
                const engine::Vec3 own = object().eulerAngles();
                const engine::Vec3 its = wall->eulerAngles();
                // The poster keeps its own x angle and takes y and z from the wall: own (10, 0, 0)
                // against a wall at (0, 90, 0) gives (10, 90, 0).
                object().setEulerAngles({own.x, its.y, its.z});
            }
        }
        if (engine::SpriteRenderer* sprite = spriteRenderer.get()) sprite->color = CanLocate ? kGreen : kRed;
    } else {
        if (!list.empty()) CanLocate = false;
        paint(CanLocate);
    }
}

// The refusal takes effect at once, while the repainting has its own 0.25 second limit. It lasts
// until update's next check works CanLocate out again.
void ObjectPlacing::MakeRed() {
    CanLocate = false;
    const float now = float(world().time().time);
    if (!(now > lastTimeRed + 0.25f)) return;
    lastTimeRed = now;
    paint(false);
}

void ObjectPlacing::onDisable() {
    // Contacts are forgotten, so an object left behind while this was disabled cannot go on
    // blocking the copy.
    list.clear();
    isTriggeringCorrect = false;
}

void ObjectPlacing::onDestroy() {
    if (type() == EquipmentType::Poster) {
        if (engine::SpriteRenderer* sprite = spriteRenderer.get()) sprite->color = engine::Color::white();
    }
    for (const Glow& g : glows_) {
        // Works through the saved material pointers, not the renderers, so it does not depend on
        // the renderers still being there.
        g.material->setColor(kEmissionColor, g.emission);
        if (g.on) g.material->enableKeyword(kEmission);
        else g.material->disableKeyword(kEmission);
    }
    glows_.clear();
    list.clear();
}

void ObjectPlacing::onTriggerEnter(engine::Collider& other) {
    if (type() != EquipmentType::Decoration) return;
    engine::SceneObject& o = other.object();
    if (o.tag() == "Shop") {
        isTriggeringCorrect = true;
    } else if (o.tag() != "Player") {
        list.emplace_back(&o);
    }
}

void ObjectPlacing::onTriggerStay(engine::Collider& other) {
    if (type() != EquipmentType::Poster) return;
    engine::SceneObject& o = other.object();
    if (o.tag() != "Wall") return;
    isTriggeringCorrect = true;
    // Stay is reported again and again for the same wall, so the wall is added only once. The
    // repeats also set isTriggeringCorrect again after a poster touching two walls leaves one of
    // them.
    if (std::none_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == &o; })) list.emplace_back(&o);
}

void ObjectPlacing::onTriggerExit(engine::Collider& other) {
    engine::SceneObject& o = other.object();
    const auto same = [&](const engine::Ref<engine::SceneObject>& r) { return r.get() == &o; };
    if (type() == EquipmentType::Poster) {
        if (o.tag() != "Wall") return;
        isTriggeringCorrect = false;
        list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
    } else if (o.tag() == "Shop") {
        isTriggeringCorrect = false;
    } else {
        // Removes one entry, not all: an object that entered with two colliders is listed twice,
        // and must leave with both before it stops blocking.
        if (auto it = std::find_if(list.begin(), list.end(), same); it != list.end()) list.erase(it);
    }
}

}  // namespace Kestrelway
