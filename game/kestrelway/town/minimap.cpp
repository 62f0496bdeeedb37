/*
 * Draws a flat plan of the ground as coloured shapes and shows it through a camera that follows
 * the player. Shapes are gathered into a few meshes sorted by where they lie around an optional
 * kept-clear rectangle, then built and hung on scene objects in the map layer, with dots added
 * over moving things. The kept-clear rectangle has to be set before shapes are drawn, since it
 * decides which mesh a shape joins. Each late update moves and turns the camera, then fits its
 * picture to the interface frame in use.
 */
#include "game/kestrelway/town/minimap.h"

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "engine/ui/ui_element.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace Kestrelway {

namespace {

// Far enough apart for the map's depth buffer, close enough to stay one flat picture.
constexpr float kOrderStep = 0.02f;

int mapLayer(engine::World& world) { return world.layers().define(kMapLayer); }

}  // namespace

// One material, made on the first call and shared by every plan that brings none of its own, so a
// change of its colour shows on all of them.
engine::MaterialRef MapPlanMaterial() {
    static engine::MaterialRef material = [] {
        auto m = std::make_shared<engine::Material>("map plan", engine::Color::white());
        m->unlit = true;
        return m;
    }();
    return material;
}

// Call before drawing: shapes already added stay in the first mesh and are not sorted again. The y
// of both corners is the world's z.
void MapPlan::keepClear(engine::Vec2 min, engine::Vec2 max) {
    keepClear_ = true;
    clearMin_ = min;
    clearMax_ = max;
}

bool MapPlan::empty() const {
    for (const engine::Mesh& m : meshes_)
        if (!m.positions.empty()) return false;
    return true;
}

// Picks the mesh by a shape's centre: 0 below the kept area in z, 1 above it, and 2 or 3 for the
// left or right half of the band between. With z kept from -12 to 12, a street centred on z 16
// goes to mesh 1. With no kept area everything goes to mesh 0.
engine::Mesh& MapPlan::meshFor(engine::Vec2 c) {
    if (!keepClear_ || c.y < clearMin_.y) return meshes_[0];
    if (c.y > clearMax_.y) return meshes_[1];
    return c.x < (clearMin_.x + clearMax_.x) * 0.5f ? meshes_[2] : meshes_[3];
}

// The whole quad joins the mesh its centre picks and is not cut at the kept area, so a caller has
// to lay quads out around it.
void MapPlan::quad(const engine::Vec3 (&c)[4], engine::Color color) {
    const engine::Vec3 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    engine::Mesh& mesh = meshFor({mid.x, mid.z});
    // Indices count from the vertices already in this mesh, so this must be read before the
    // corners are pushed.
    const auto base = uint32_t(mesh.positions.size());
    for (const engine::Vec3& p : c) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(engine::Vec3::up());
        mesh.colors.push_back(color);
    }
    // Facing up, whichever way the corners came.
    const engine::Vec3 n = engine::Vec3::cross(c[1] - c[0], c[2] - c[0]);
    // The sign of the normal's y tells the winding. A rect from (0, 0) to (2, 1) gives -2, so its
    // triangles take the reversed order below.
    if (n.y >= 0) {
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    } else {
        mesh.indices.insert(mesh.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
}

// A higher order lies higher and covers the lower ones: order 3 sits at y 0.06.
void MapPlan::rect(engine::Vec2 min, engine::Vec2 max, engine::Color color, int order) {
    const float y = float(order) * kOrderStep;
    quad({{min.x, y, min.y}, {max.x, y, min.y}, {max.x, y, max.y}, {min.x, y, max.y}}, color);
}

// Turns the four corners about the centre before handing them to quad. At 90 degrees the local +z
// side ends up towards +x.
void MapPlan::box(engine::Vec2 at, engine::Vec2 size, float yawDegrees, engine::Color color, int order) {
    const float y = float(order) * kOrderStep;
    const float a = yawDegrees * 3.14159265358979f / 180.0f;
    const float cs = std::cos(a), sn = std::sin(a);
    // Yaw turns +z towards +x, as the scene's objects turn.
    const auto at2 = [&](float x, float z) { return engine::Vec3{at.x + x * cs + z * sn, y, at.y - x * sn + z * cs}; };
    const float hx = size.x * 0.5f, hz = size.y * 0.5f;
    quad({at2(-hx, -hz), at2(hx, -hz), at2(hx, hz), at2(-hx, hz)}, color);
}

// An eight-sided fan around a centre vertex. Unlike a quad, it shrinks to stay off the kept area,
// and may be left out altogether.
void MapPlan::disc(engine::Vec2 at, float radius, engine::Color color, int order) {
    const float y = float(order) * kOrderStep;
    constexpr int kSides = 8;
    engine::Mesh& mesh = meshFor(at);
    if (keepClear_) {
        // Smaller where it would reach over the kept area (a lamp's pool by the hero's fence).
        float room = 0;
        if (&mesh == &meshes_[0]) room = clearMin_.y - at.y;
        if (&mesh == &meshes_[1]) room = at.y - clearMax_.y;
        if (&mesh == &meshes_[2]) room = clearMin_.x - at.x;
        if (&mesh == &meshes_[3]) room = at.x - clearMax_.x;
        radius = std::min(radius, room - 0.05f);
        if (radius <= 0.05f) return;
    }
    const auto base = uint32_t(mesh.positions.size());
    mesh.positions.push_back({at.x, y, at.y});
    mesh.normals.push_back(engine::Vec3::up());
    mesh.colors.push_back(color);
    for (int i = 0; i < kSides; ++i) {
        const float a = 2 * 3.14159265358979f * float(i) / kSides;
        mesh.positions.push_back({at.x + std::sin(a) * radius, y, at.y + std::cos(a) * radius});
        mesh.normals.push_back(engine::Vec3::up());
        mesh.colors.push_back(color);
    }
    // The remainder closes the fan: the last triangle joins corner 8 back to corner 1.
    for (int i = 0; i < kSides; ++i) {
        // The corners go clockwise seen from above; the faces must turn up.
        mesh.indices.insert(mesh.indices.end(), {base, base + 1 + uint32_t(i), base + 1 + uint32_t((i + 1) % kSides)});
    }
}

// Works on copies, so the plan can be drawn on and built again. Empty meshes are skipped, and an
// empty plan gives an empty list.
std::vector<engine::MeshRef> MapPlan::build(const std::string& name) const {
    std::vector<engine::MeshRef> out;
    for (const engine::Mesh& part : meshes_) {
        if (part.positions.empty()) continue;
        auto m = std::make_shared<engine::Mesh>(part);
        m->name = name;
        // The shapes carry no texture, but every vertex still gets a coordinate, all zero.
        m->uvs.assign(m->positions.size(), engine::Vec2{});
        m->finish();
        out.push_back(std::move(m));
    }
    return out;
}

// The first mesh sits on the returned object and the others on children of it, so moving or hiding
// that object takes the whole plan along. An empty plan still returns an object, without a
// renderer.
engine::SceneObject& AddMapPlan(engine::World& world, engine::SceneObject* parent, const std::string& name,
                                const MapPlan& plan, engine::MaterialRef material) {
    if (!material) material = MapPlanMaterial();
    engine::SceneObject& o = world.createObject(name, parent);
    o.setLayer(mapLayer(world));
    bool first = true;
    for (engine::MeshRef& mesh : plan.build(name)) {
        engine::SceneObject& holder = first ? o : world.createObject(name + " Part", &o);
        holder.setLayer(mapLayer(world));
        // Not merged as static scenery: its tint follows the time of day.
        auto& r = holder.addComponent<engine::MeshRenderer>(std::move(mesh), material);
        r.castShadows = false;
        r.receiveShadows = false;
        first = false;
    }
    return o;
}

void AddMapDot(engine::World& world, engine::SceneObject& over, engine::Color color, float radius) {
    // One disc for every dot (drawn together), sized and coloured per dot.
    static engine::MeshRef shape = [] {
        // With no kept area set, the disc keeps its radius of 1 and build returns exactly one
        // mesh, which front() relies on.
        MapPlan plan;
        plan.disc({0, 0}, 1, engine::Color::white(), 0);
        return plan.build("map dot").front();
    }();
    // Dots of the same red, green and blue share one material, kept for the life of the program.
    static std::map<std::tuple<float, float, float>, engine::MaterialRef> paints;
    engine::MaterialRef& paint = paints[{color.r, color.g, color.b}];
    if (!paint) {
        paint = std::make_shared<engine::Material>("map dot", color);
        paint->unlit = true;
    }
    engine::SceneObject& dot = world.createObject("Map Dot", &over);
    dot.setLayer(mapLayer(world));
    // Over the ground plan, under the hero's arrow; the same size whatever the person's height.
    const engine::Vec3 s = over.lossyScale();
    // Dividing by the parent's scale cancels it: under a scale of 2, a radius of 3 becomes a local
    // 1.5 and still measures 3 on the map. The floor of 0.01 avoids dividing by zero.
    dot.setLocalPosition({0, 0.5f / std::max(0.01f, s.y), 0});
    dot.setLocalScale({radius / std::max(0.01f, s.x), 1, radius / std::max(0.01f, s.z)});
    auto& r = dot.addComponent<engine::MeshRenderer>(shape, paint);
    r.castShadows = false;
    r.receiveShadows = false;
}

void Minimap::registerOperations(engine::OperationTableBuilder<Minimap>& ops) {
    ops.add("Click_ZoomIn", &Minimap::Click_ZoomIn);
    ops.add("Click_ZoomOut", &Minimap::Click_ZoomOut);
}

// Looked up on this object at first use and again while none is held, so callers must handle null.
engine::Camera* Minimap::camera() {
    if (!camera_) camera_ = engine::Ref<engine::Camera>(object().getComponent<engine::Camera>());
    return camera_.get();
}

// The camera keeps its own height and takes only the player's x, z and heading. Facing +x gives a
// yaw of 90. Without a player it stays where it is, but the viewport is still fitted.
void Minimap::lateUpdate() {
    if (engine::SceneObject* p = player.get()) {
        engine::SceneObject& self = object();
        const engine::Vec3 at = p->position();
        self.setPosition({at.x, self.position().y, at.z});
        const engine::Vec3 f = p->forward();
        const float yaw = std::atan2(f.x, f.z) * 180.0f / 3.14159265358979f;
        self.setRotation(engine::Quat::euler(90, yaw, 0));
    }
    fitViewport();
}

// The large frame wins over the ordinary one while it is set. When the chosen frame is inactive or
// the display has no size, the camera keeps its last rectangle.
void Minimap::fitViewport() {
    engine::Camera* cam = camera();
    engine::UiElement* target = large_ ? large_.get() : frame.get();
    if (!cam || !target || !target->object().activeInHierarchy()) return;
    const engine::Display& display = world().display();
    if (display.width <= 0 || display.height <= 0) return;
    engine::Vec2 corners[4];
    target->worldCorners(corners);
    float x0 = corners[0].x, y0 = corners[0].y, x1 = corners[0].x, y1 = corners[0].y;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
    }
    const float w = float(display.width);
    const float h = float(display.height);
    // The rectangle is in fractions of the display: on 1000 by 500, a frame from (700, 300) to
    // (950, 450) gives 0.7, 0.6, 0.25, 0.3.
    cam->rect = {x0 / w, y0 / h, (x1 - x0) / w, (y1 - y0) / h};
}

// A smaller orthographic size shows less ground, so things look larger. At the minimum the click
// does nothing.
void Minimap::Click_ZoomIn() {
    if (engine::Camera* cam = camera(); cam && cam->orthographicSize > kMinimapMinSize) {
        cam->orthographicSize -= kMinimapZoomStep;
    }
}

void Minimap::Click_ZoomOut() {
    if (engine::Camera* cam = camera(); cam && cam->orthographicSize < kMinimapMaxSize) {
        cam->orthographicSize += kMinimapZoomStep;
    }
}

// Null returns the map to its ordinary frame. Fitting at once saves waiting for the next late
// update.
void Minimap::ShowIn(engine::UiElement* largeFrame) {
    large_ = largeFrame ? engine::Ref<engine::UiElement>(largeFrame) : engine::Ref<engine::UiElement>{};
    fitViewport();
}

}  // namespace Kestrelway
