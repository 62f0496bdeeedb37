#include "game/kestrelway/low_poly.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/renderers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace Kestrelway::lowpoly {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// Appends a flat convex polygon given in order around its edge; the winding is turned to face
// away from `inside`.
void addFace(engine::Mesh& m, std::vector<Vec3> points, Vec3 inside) {
    if (points.size() < 3) return;
    Vec3 centre{};
    for (const Vec3& p : points) centre += p;
    centre = centre / float(points.size());
    Vec3 normal = Vec3::cross(points[1] - points[0], points[2] - points[0]);
    if (Vec3::dot(normal, centre - inside) < 0) {
        std::reverse(points.begin(), points.end());
        normal = normal * -1.0f;
    }
    normal = normal.normalized();
    // Planar uvs on the face's dominant plane, in metres, so tiling textures keep their scale.
    const Vec3 a{std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
    const auto uvOf = [&](Vec3 p) -> Vec2 {
        if (a.x >= a.y && a.x >= a.z) return {p.z, p.y};
        if (a.y >= a.z) return {p.x, p.z};
        return {p.x, p.y};
    };
    const auto base = uint32_t(m.positions.size());
    for (const Vec3& p : points) {
        m.positions.push_back(p);
        m.normals.push_back(normal);
        m.uvs.push_back(uvOf(p));
    }
    for (uint32_t i = 1; i + 1 < points.size(); ++i) {
        m.indices.push_back(base);
        m.indices.push_back(base + i);
        m.indices.push_back(base + i + 1);
    }
}

Vec3 withComponents(float x, float y, float z) { return {x, y, z}; }

template <class T>
void appendBytes(std::string& out, const std::vector<T>& v) {
    const auto n = uint64_t(v.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    if (!v.empty()) out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// Moving parts of the same shape share one mesh, so the renderer draws them all in one go
// (a handle on every door, the lines on every note, the slats of same-sized crates).
engine::MeshRef sharedShape(engine::MeshRef mesh) {
    static std::map<std::string, std::weak_ptr<engine::Mesh>> shapes;
    std::string key;
    appendBytes(key, mesh->positions);
    appendBytes(key, mesh->normals);
    appendBytes(key, mesh->uvs);
    appendBytes(key, mesh->colors);
    appendBytes(key, mesh->indices);
    appendBytes(key, mesh->submeshes);
    if (auto found = shapes[key].lock()) return found;
    ShadeTowardsGround(*mesh, nullptr);
    shapes[key] = mesh;
    return mesh;
}

// Smaller than this along every side, a part's shadow would be a speck: it casts none.
constexpr float kShadowlessSize = 0.15f;

}  // namespace

engine::MeshRef BevelBox(Vec3 size, float bevel) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "bevel_box";
    const Vec3 h = size * 0.5f;
    const float r = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.95f);
    if (r <= 0) {
        auto plain = engine::meshes::box(size);
        return plain;
    }
    // Corner point of the corner (sx, sy, sz) pushed out along `axis`; the other two axes inset.
    const auto point = [&](int sx, int sy, int sz, int axis) {
        float e[3] = {h.x, h.y, h.z};
        float s[3] = {float(sx), float(sy), float(sz)};
        float c[3];
        for (int k = 0; k < 3; ++k) c[k] = s[k] * (k == axis ? e[k] : e[k] - r);
        return withComponents(c[0], c[1], c[2]);
    };
    const Vec3 inside{};
    // The six faces.
    for (int axis = 0; axis < 3; ++axis) {
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        for (int s : {-1, 1}) {
            std::vector<Vec3> quad;
            const int cyc[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& cs : cyc) {
                int sg[3];
                sg[axis] = s;
                sg[i] = cs[0];
                sg[j] = cs[1];
                quad.push_back(point(sg[0], sg[1], sg[2], axis));
            }
            addFace(*m, quad, inside);
        }
    }
    // The twelve edge chamfers: along axis k, at signs (si, sj) of the other two.
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        for (int si : {-1, 1}) {
            for (int sj : {-1, 1}) {
                int lo[3], hi[3];
                lo[i] = hi[i] = si;
                lo[j] = hi[j] = sj;
                lo[k] = -1;
                hi[k] = 1;
                addFace(*m,
                        {point(lo[0], lo[1], lo[2], i), point(lo[0], lo[1], lo[2], j), point(hi[0], hi[1], hi[2], j),
                         point(hi[0], hi[1], hi[2], i)},
                        inside);
            }
        }
    }
    // The eight corner facets.
    for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
            for (int sz : {-1, 1}) {
                addFace(*m, {point(sx, sy, sz, 0), point(sx, sy, sz, 1), point(sx, sy, sz, 2)}, inside);
            }
        }
    }
    m->finish();
    return m;
}

engine::MeshRef Prism(float width, float depth, float height) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "prism";
    const float hw = width * 0.5f, hd = depth * 0.5f;
    const Vec3 inside{0, height * 0.33f, 0};
    for (float x : {-hw, hw}) addFace(*m, {Vec3{x, 0, -hd}, Vec3{x, 0, hd}, Vec3{x, height, 0}}, inside);
    for (float z : {-hd, hd})
        addFace(*m, {Vec3{-hw, 0, z}, Vec3{hw, 0, z}, Vec3{hw, height, 0}, Vec3{-hw, height, 0}}, inside);
    addFace(*m, {Vec3{-hw, 0, -hd}, Vec3{hw, 0, -hd}, Vec3{hw, 0, hd}, Vec3{-hw, 0, hd}}, inside);
    m->finish();
    return m;
}

engine::MaterialRef Paint(engine::Color color, const std::string& name) {
    static std::map<std::tuple<float, float, float, float, std::string>, std::weak_ptr<engine::Material>> cache;
    const auto key = std::make_tuple(color.r, color.g, color.b, color.a, name);
    if (auto found = cache[key].lock()) return found;
    auto material = std::make_shared<engine::Material>(name.empty() ? "paint" : name, color);
    if (color.a < 1) material->setBlendMode(engine::BlendMode::Transparent);
    cache[key] = material;
    return material;
}

engine::MaterialRef Glow(engine::Color color, float strength, const std::string& name) {
    auto material = std::make_shared<engine::Material>(name.empty() ? "glow" : name, color);
    material->setColor("_EmissionColor", color * strength);
    material->enableKeyword("_EMISSION");
    return material;
}

engine::MaterialRef Glass() {
    auto material = Paint(palette::kGlass, "glass");
    material->doubleSided = true;
    return material;
}

void ShadeTowardsGround(engine::Mesh& mesh, const engine::SceneObject* placed) {
    const engine::Bounds& b = mesh.bounds();
    if (b.max.y - b.min.y < 0.02f) return;  // flat: floors, rugs and lawns stay as painted
    mesh.colors.resize(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        // Scenery by its height in the world; things that move by their own height.
        const float y = placed ? placed->transformPoint(mesh.positions[i]).y
                               : (mesh.positions[i].y - b.min.y) / std::max(0.01f, b.max.y - b.min.y) * 1.2f;
        const float t = std::clamp(y / 2.2f, 0.0f, 1.0f);
        const float k = 0.7f + 0.3f * t * t * (3 - 2 * t);
        mesh.colors[i] = Color{k, k, k * 0.98f, 1};
    }
    mesh.finish();
}

UnitShape AsUnitShape(const engine::MeshRef& mesh) {
    if (!mesh || (mesh->name != "Box" && mesh->name != "Cylinder" && mesh->name != "Sphere")) return {};
    const engine::Bounds& b = mesh->bounds();
    const Vec3 size = b.max - b.min;
    const Vec3 centre = b.center();
    if (std::min({size.x, size.y, size.z}) < 1e-5f || centre.length() > 1e-4f) return {};
    auto unit = std::make_shared<engine::Mesh>(*mesh);
    for (Vec3& p : unit->positions) p = {p.x / size.x, p.y / size.y, p.z / size.z};
    // The same shape in another size has the same unit positions and the same normals (boxes,
    // cylinders of any radius and height, round spheres); anything else keeps its own.
    static std::map<std::string, std::weak_ptr<engine::Mesh>> units;
    std::string key = unit->name;
    appendBytes(key, unit->positions);
    appendBytes(key, unit->normals);
    appendBytes(key, unit->uvs);
    appendBytes(key, unit->colors);
    appendBytes(key, unit->indices);
    if (auto found = units[key].lock()) return {found, size};
    unit->finish();
    units[key] = unit;
    return {unit, size};
}

engine::SceneObject& Part(engine::World& world, engine::SceneObject* parent, std::string name, engine::MeshRef mesh,
                          engine::MaterialRef material, Vec3 position, Vec3 euler, Solid solid, bool isStatic) {
    engine::SceneObject& o = world.createObject(std::move(name), parent);
    o.setLocalPosition(position);
    o.setLocalEulerAngles(euler);
    if (mesh && mesh.use_count() == 1) {
        // Scenery is shaded by where it stands and merged anyway; moving parts share their shapes.
        if (isStatic) {
            ShadeTowardsGround(*mesh, &o);
        } else {
            mesh = sharedShape(std::move(mesh));
        }
    }
    auto& renderer = o.addComponent<engine::MeshRenderer>(mesh, std::move(material));
    renderer.isStatic = isStatic;
    if (mesh) {
        const Vec3 extent = mesh->bounds().max - mesh->bounds().min;
        if (std::max({extent.x, extent.y, extent.z}) < kShadowlessSize) renderer.castShadows = false;
    }
    if (solid == Solid::Box && mesh) {
        const engine::Bounds& b = mesh->bounds();
        auto& box = o.addComponent<engine::BoxCollider>(b.max - b.min);
        box.setCenter(b.center());
    }
    return o;
}

}  // namespace Kestrelway::lowpoly
