#pragma once
// The few helpers every scene builder reaches for: fresh materials, a mesh placed within its
// object, a positioned child, and a renderer for merged parts.

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"

#include <string>
#include <vector>

namespace game::kit {

// A new material of its own (not shared with others of the same name).
inline engine::MaterialRef paint(const std::string& name, engine::Color color) {
    return std::make_shared<engine::Material>(name, color);
}

// A new material that glows with `emission`.
inline engine::MaterialRef glow(const std::string& name, engine::Color color, engine::Color emission) {
    engine::MaterialRef m = paint(name, color);
    m->setColor("_EmissionColor", emission);
    m->enableKeyword("_EMISSION");
    return m;
}

// `mesh` moved to `at`, turned and scaled, for merging with others.
inline engine::MeshPart part(engine::MeshRef mesh, engine::Vec3 at, engine::Quat rotation = {},
                             engine::Vec3 scale = {1, 1, 1}) {
    return {std::move(mesh), engine::Mat4::trs(at, rotation, scale)};
}

inline engine::SceneObject& child(engine::World& world, engine::SceneObject& parent, const std::string& name,
                                  engine::Vec3 localPosition, engine::Quat localRotation = {}) {
    engine::SceneObject& o = world.createObject(name, &parent);
    o.setLocalPosition(localPosition);
    o.setLocalRotation(localRotation);
    return o;
}

// One renderer for the parts merged; with more than one material, each part is its own submesh.
inline engine::MeshRenderer& show(engine::SceneObject& o, const std::vector<engine::MeshPart>& parts,
                                  std::vector<engine::MaterialRef> materials) {
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.mesh = engine::meshes::merge(parts, materials.size() > 1);
    r.setSharedMaterials(std::move(materials));
    return r;
}

inline engine::MeshRenderer& show(engine::SceneObject& o, engine::MeshRef mesh, engine::MaterialRef material) {
    return o.addComponent<engine::MeshRenderer>(std::move(mesh), std::move(material));
}

}  // namespace game::kit
