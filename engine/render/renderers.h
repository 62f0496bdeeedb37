#pragma once
// Things that put surfaces into the world: meshes with materials and flat pictures (sprites).

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <vector>

namespace engine {

class RenderService;

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(MeshRef mesh, MaterialRef material);

    MeshRef mesh;
    bool castShadows = true;
    bool receiveShadows = true;
    // Never moves and never changes mesh: merged with its neighbours of the same material
    // into one draw. Moving it later still works, at the price of a rebuild.
    bool isStatic = false;

    // The material shared with every renderer that uses it; changing it changes them all.
    const MaterialRef& sharedMaterial() const;
    void setSharedMaterial(MaterialRef m);
    // This renderer's own copy, made from the shared one on first use (then it is the shared one).
    MaterialRef material();
    void setMaterial(MaterialRef m) { setSharedMaterial(std::move(m)); }

    // One per submesh; a mesh with more submeshes than materials reuses the last one.
    const std::vector<MaterialRef>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<MaterialRef> ms);
    // Own copies of every material (made on first use).
    std::vector<MaterialRef> materials();
    void setMaterials(std::vector<MaterialRef> ms) { setSharedMaterials(std::move(ms)); }

    // World-space bounds of the mesh under the current pose.
    Bounds worldBounds() const;

    void onEnable() override;
    void onDisable() override;

    // For the renderer: bumped when the mesh or materials list is replaced.
    uint64_t contentVersion() const { return contentVersion_; }

private:
    std::vector<MaterialRef> materials_;
    std::vector<bool> owned_;
    uint64_t contentVersion_ = 1;
    RenderService* service_ = nullptr;
};

// A picture in the world: a quad of `size` world units in the object's xy plane (facing -z, so
// a camera looking along +z sees it), or turned to face the camera when `billboard` is set.
class SpriteRenderer : public Component {
public:
    ImageRef sprite;  // none: a plain coloured quad
    Color color = Color::white();
    Vec2 size{1, 1};
    bool billboard = false;
    bool flipX = false;
    bool flipY = false;
    BlendMode blend = BlendMode::Transparent;
    // Drawn later than other transparent things with a lower value at the same distance.
    int sortingOrder = 0;

    void onEnable() override;
    void onDisable() override;

private:
    RenderService* service_ = nullptr;
};

}  // namespace engine
