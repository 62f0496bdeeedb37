/*
 * Makes the home decorations and posters entirely in code, from their pictures to their models and
 * colliders. BuildEquipmentCatalogue creates one inactive template per list entry and gives it a
 * recipe; running that recipe on an empty object later turns it into a full copy. The recipe
 * copies the template's current values, builds or reuses the merged meshes for its look, then adds
 * the fault effect and the box. AddPlacingParts comes after the recipe, since it needs that box.
 * Poster pictures and merged meshes sit in static maps, so all copies of a look share them.
 */
#include "game/kestrelway/economy/equipment_catalogue.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/matrix.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "game/kestrelway/economy/object_placing.h"
#include "game/kestrelway/low_poly.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace Kestrelway {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;
namespace lp = lowpoly;
namespace pal = lowpoly::palette;

// Order matters here: an entry's position among those of its own type picks its picture and model.
// Mountain Poster is seventh in the list but the first poster, so it gets poster look 0. Inserting
// an entry in the middle shifts the looks of the later ones of that type.
const std::vector<CatalogueItem>& DefaultCatalogue() {
    static const std::vector<CatalogueItem> items = {
        {"Potted Fern", EquipmentType::Decoration, 120, 1, 30, 100, 4},
        {"Floor Lamp", EquipmentType::Decoration, 180, 1, 45, 80, 4},
        {"Round Rug", EquipmentType::Decoration, 90, 1, 20, 120, 4},
        {"Armchair", EquipmentType::Decoration, 260, 3, 60, 100, 4},
        {"Side Table", EquipmentType::Decoration, 150, 2, 35, 120, 4},
        {"Bookshelf", EquipmentType::Decoration, 320, 5, 70, 140, 4},
        {"Mountain Poster", EquipmentType::Poster, 60, 1, 15, 60, 4},
        {"Sunset Poster", EquipmentType::Poster, 80, 1, 15, 60, 4},
        {"Kestrel Poster", EquipmentType::Poster, 110, 2, 20, 60, 4},
        {"Harbour Poster", EquipmentType::Poster, 140, 4, 25, 60, 4},
    };
    return items;
}

namespace {

// ---------------------------------------------------------------- pictures

struct Painter {
    std::shared_ptr<engine::Image> image;
    explicit Painter(std::string name, int size, Color fill = Color::clear())
        : image(std::make_shared<engine::Image>(std::move(name), size, size, fill)) {}
    int size() const { return image->width; }
    // Coordinates in 0..1 across the picture, y up.
    void rect(float x0, float y0, float x1, float y1, Color c) {
        // The lower edge rounds down and the upper edge rounds up, so a pixel that is only partly
        // covered is painted too. At size 128 a band from 0 to 0.04 ends at 5.12 and fills rows 0
        // to 5. Coordinates are not clamped, so callers keep them within 0..1.
        const int n = size();
        for (int y = int(y0 * n); y < int(std::ceil(y1 * n)); ++y)
            for (int x = int(x0 * n); x < int(std::ceil(x1 * n)); ++x) image->setPixel(x, y, c);
    }
    void disc(float cx, float cy, float rx, float ry, Color c) {
        const int n = size();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Measures from the pixel's centre, in units of each radius, so one circle test
                // also serves ellipses and pixels exactly on the rim are included.
                const float u = ((float(x) + 0.5f) / float(n) - cx) / rx, v = ((float(y) + 0.5f) / float(n) - cy) / ry;
                if (u * u + v * v <= 1) image->setPixel(x, y, c);
            }
    }
    void triangle(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, Color colour) {
        const int n = size();
        // Twice the signed area of the triangle p, q, r; its sign tells on which side of the line
        // from p to q the point r lies.
        const auto edge = [](engine::Vec2 p, engine::Vec2 q, engine::Vec2 r) {
            return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const engine::Vec2 p{(float(x) + 0.5f) / float(n), (float(y) + 0.5f) / float(n)};
                // A pixel is inside when the three signs agree, whichever way round the corners
                // were given. Zero counts as inside, so two triangles sharing an edge leave no gap
                // between them. Corners may lie outside the picture, as the mountains' do, because
                // only real pixels are visited.
                const float w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
                if ((w0 >= 0 && w1 >= 0 && w2 >= 0) || (w0 <= 0 && w1 <= 0 && w2 <= 0)) image->setPixel(x, y, colour);
            }
    }
    void gradient(Color bottom, Color top) {
        const int n = size();
        for (int y = 0; y < n; ++y) {
            // Dividing by n - 1 makes the last row exactly the top colour; it needs a picture at
            // least two pixels high.
            const Color c = Color::lerp(bottom, top, float(y) / float(n - 1));
            for (int x = 0; x < n; ++x) image->setPixel(x, y, c);
        }
    }
    void border(float width, Color c) {
        rect(0, 0, 1, width, c);
        rect(0, 1 - width, 1, 1, c);
        rect(0, 0, width, 1, c);
        rect(1 - width, 0, 1, 1, c);
    }
    engine::ImageRef done() { return image; }
};

const Color kTerracotta = Color::rgb8(196, 104, 70);
const Color kShade = Color::rgb8(250, 226, 170);

// Shapes are painted back to front, each covering what lies under it, so the order of calls within
// a case is part of the picture. Any number other than 0 to 2 paints the harbour; callers reduce
// theirs to 0..3 first.
engine::ImageRef paintPoster(int which) {
    Painter p("poster_" + std::to_string(which), 128);
    switch (which) {
        case 0: {  // mountains under a clear sky
            p.gradient(Color::rgb8(170, 210, 236), Color::rgb8(70, 130, 200));
            p.triangle({-0.1f, 0.25f}, {0.38f, 0.82f}, {0.8f, 0.25f}, Color::rgb8(92, 104, 126));
            p.triangle({0.3f, 0.72f}, {0.38f, 0.82f}, {0.46f, 0.72f}, Color::white());
            p.triangle({0.35f, 0.25f}, {0.72f, 0.66f}, {1.1f, 0.25f}, Color::rgb8(70, 84, 104));
            p.triangle({0.65f, 0.58f}, {0.72f, 0.66f}, {0.79f, 0.58f}, Color::white());
            p.rect(0, 0, 1, 0.28f, pal::kLeaf);
            break;
        }
        case 1: {  // a sunset over the sea
            p.gradient(Color::rgb8(250, 170, 80), Color::rgb8(170, 70, 120));
            p.disc(0.5f, 0.42f, 0.2f, 0.2f, Color::rgb8(255, 224, 120));
            // Painted after the sun to cut it at the horizon: the disc reaches from 0.22 to 0.62,
            // and the sea hides everything up to 0.38.
            p.rect(0, 0, 1, 0.38f, Color::rgb8(40, 70, 120));
            // Five strips of light going down the water, from 0.30 to 0.06 at their lower edges;
            // the odd ones are narrower by 0.04 on each side.
            for (int i = 0; i < 5; ++i)
                p.rect(0.3f + 0.04f * float(i % 2), 0.3f - 0.06f * float(i), 0.7f - 0.04f * float(i % 2),
                       0.32f - 0.06f * float(i), Color::rgb8(250, 190, 110));
            break;
        }
        case 2: {  // a kestrel hovering
            p.gradient(Color::rgb8(236, 226, 196), Color::rgb8(200, 220, 230));
            const Color wing = Color::rgb8(150, 88, 52);
            p.triangle({0.1f, 0.62f}, {0.5f, 0.5f}, {0.45f, 0.66f}, wing);
            p.triangle({0.9f, 0.62f}, {0.5f, 0.5f}, {0.55f, 0.66f}, wing);
            p.disc(0.5f, 0.55f, 0.07f, 0.16f, Color::rgb8(176, 110, 64));
            p.disc(0.5f, 0.72f, 0.05f, 0.05f, Color::rgb8(120, 120, 130));
            p.triangle({0.45f, 0.4f}, {0.55f, 0.4f}, {0.5f, 0.3f}, wing);
            p.rect(0.1f, 0.1f, 0.9f, 0.14f, pal::kTeal);
            break;
        }
        default: {  // the harbour: a boat and its reflection
            p.gradient(Color::rgb8(120, 190, 220), Color::rgb8(210, 236, 246));
            p.rect(0, 0, 1, 0.4f, Color::rgb8(36, 100, 140));
            p.triangle({0.3f, 0.42f}, {0.7f, 0.42f}, {0.62f, 0.34f}, pal::kBrick);
            p.rect(0.38f, 0.34f, 0.62f, 0.42f, pal::kBrick);
            p.rect(0.49f, 0.42f, 0.51f, 0.78f, pal::kDarkWood);
            p.triangle({0.52f, 0.46f}, {0.52f, 0.76f}, {0.72f, 0.48f}, Color::white());
            p.disc(0.8f, 0.8f, 0.08f, 0.08f, Color::rgb8(255, 236, 150));
            break;
        }
    }
    // Comes last so that the frame covers shapes running to the picture's edge.
    p.border(0.04f, Color::rgb8(246, 240, 228));
    return p.done();
}

// Painted once; every copy of a poster shows the same picture.
engine::ImageRef posterPicture(int which) {
    // Filled on first request and kept for the rest of the run. The catalogue asks for each
    // poster's picture while it is being built, so copies made from it later find theirs here.
    static std::map<int, engine::ImageRef> pictures;
    auto it = pictures.find(which);
    if (it == pictures.end()) it = pictures.emplace(which, paintPoster(which)).first;
    return it->second;
}

// Unlike posterPicture this paints a new image on every call, which is enough because only the
// catalogue's icons use it, once per entry. What no shape covers stays transparent, the painter's
// default fill.
engine::ImageRef decorationPicture(int which) {
    Painter p("decoration_" + std::to_string(which), 96);
    switch (which) {
        case 0:  // fern
            p.rect(0.34f, 0.08f, 0.66f, 0.4f, kTerracotta);
            p.rect(0.3f, 0.36f, 0.7f, 0.42f, Color::rgb8(170, 86, 58));
            p.disc(0.5f, 0.62f, 0.3f, 0.24f, pal::kLeaf);
            p.disc(0.36f, 0.74f, 0.14f, 0.14f, Color::rgb8(120, 176, 86));
            p.disc(0.64f, 0.78f, 0.14f, 0.12f, Color::rgb8(80, 132, 60));
            break;
        case 1:  // lamp
            p.rect(0.3f, 0.06f, 0.7f, 0.12f, pal::kSlate);
            p.rect(0.47f, 0.1f, 0.53f, 0.66f, pal::kSteel);
            // The shade is a trapezoid, made of two triangles that share the diagonal from its
            // lower left to its upper right corner.
            p.triangle({0.26f, 0.62f}, {0.74f, 0.62f}, {0.6f, 0.92f}, kShade);
            p.triangle({0.26f, 0.62f}, {0.6f, 0.92f}, {0.4f, 0.92f}, kShade);
            break;
        case 2:  // rug
            p.disc(0.5f, 0.5f, 0.44f, 0.3f, pal::kTeal);
            p.disc(0.5f, 0.5f, 0.32f, 0.2f, pal::kMustard);
            p.disc(0.5f, 0.5f, 0.18f, 0.1f, pal::kBrick);
            break;
        case 3:  // armchair
            p.rect(0.2f, 0.3f, 0.8f, 0.5f, pal::kTeal);
            p.rect(0.24f, 0.5f, 0.76f, 0.86f, Color::rgb8(44, 112, 114));
            p.rect(0.12f, 0.3f, 0.26f, 0.62f, Color::rgb8(40, 100, 104));
            p.rect(0.74f, 0.3f, 0.88f, 0.62f, Color::rgb8(40, 100, 104));
            p.rect(0.2f, 0.12f, 0.26f, 0.3f, pal::kDarkWood);
            p.rect(0.74f, 0.12f, 0.8f, 0.3f, pal::kDarkWood);
            break;
        case 4:  // side table
            p.rect(0.14f, 0.6f, 0.86f, 0.7f, pal::kWood);
            p.rect(0.2f, 0.12f, 0.27f, 0.6f, pal::kDarkWood);
            p.rect(0.73f, 0.12f, 0.8f, 0.6f, pal::kDarkWood);
            p.disc(0.5f, 0.76f, 0.08f, 0.06f, pal::kMustard);
            break;
        default:  // bookshelf
            p.rect(0.2f, 0.06f, 0.8f, 0.94f, pal::kDarkWood);
            for (int row = 0; row < 3; ++row) {
                // The three openings start at 0.12, 0.40 and 0.68, and the last ends at 0.92, just
                // inside the frame's top at 0.94. Books are 0.18 or 0.21 tall, so they stay below
                // the opening's height of 0.24.
                const float y = 0.12f + 0.28f * float(row);
                p.rect(0.24f, y, 0.76f, y + 0.24f, Color::rgb8(60, 40, 28));
                const Color books[] = {pal::kBrick, pal::kTeal, pal::kMustard, pal::kCream, pal::kLeaf};
                for (int b = 0; b < 5; ++b)
                    p.rect(0.26f + 0.09f * float(b), y, 0.33f + 0.09f * float(b), y + 0.18f + 0.03f * float((b + row) % 2),
                           books[(b + row) % 5]);
            }
            break;
    }
    return p.done();
}

// ---------------------------------------------------------------- models

// A model is recorded part by part, then drawn with one merged mesh per colour, so a piece costs
// a few draws however many parts it has. The merged meshes are made once per model.
struct Model {
    struct Piece {
        Color color;
        engine::MeshPart part;
    };
    std::vector<Piece> pieces;
    std::vector<Piece> glows;  // lit parts (a lamp's bulb), drawn with their own glowing material
};

// The name is not stored; it only labels the part where it is called. Position and rotation go
// into the part's matrix at scale 1, so sizes have to be set in the mesh itself.
void piece(Model& m, const char*, engine::MeshRef mesh, Color color, Vec3 at, Vec3 euler = {}) {
    m.pieces.push_back({color, {std::move(mesh), engine::Mat4::trs(at, engine::Quat::euler(euler), {1, 1, 1})}});
}

struct MergedModel {
    std::vector<std::pair<Color, engine::MeshRef>> byColor;
    std::vector<std::pair<Color, engine::MeshRef>> glows;
    // Set only for decorations, where later copies skip buildDecoration and must get the
    // measurements from here. Posters leave both at their defaults, because buildPoster runs for
    // each copy and reports the size itself.
    Vec3 size;
    float top = 0;
};

// Collects the distinct colours in order of first use, then joins the parts of each colour into
// one mesh. The armchair's eight parts use three colours, so it is drawn with at most three
// meshes.
MergedModel merge(const Model& m) {
    MergedModel out;
    std::vector<Color> colors;
    for (const auto& p : m.pieces)
        if (std::none_of(colors.begin(), colors.end(), [&](Color c) { return c == p.color; })) colors.push_back(p.color);
    for (Color c : colors) {
        std::vector<engine::MeshPart> parts;
        for (const auto& p : m.pieces)
            if (p.color == c) parts.push_back(p.part);
        out.byColor.push_back({c, engine::meshes::merge(parts)});
    }
    // Glowing parts are not grouped by colour: each one keeps its own mesh and becomes its own
    // object in draw.
    for (const auto& g : m.glows) out.glows.push_back({g.color, engine::meshes::merge({g.part})});
    return out;
}

// The matrices are already baked into the merged meshes, so every part sits at the root's origin.
// None of them is made solid; the box added at the end of the recipe stands for the whole piece.
void draw(engine::World& w, SceneObject& root, const MergedModel& model) {
    int i = 0;
    for (const auto& [color, mesh] : model.byColor)
        lp::Part(w, &root, "Part " + std::to_string(i++), mesh, lp::Paint(color), {}, {}, lp::Solid::None, false);
    for (const auto& [color, mesh] : model.glows)
        lp::Part(w, &root, "Bulb", mesh, lp::Glow(color, 1.4f, "lamp_bulb"), {}, {}, lp::Solid::None, false);
}

// Returns the model's height, so the fault effect can sit on top of it.
float buildDecoration(Model& m, int which, Vec3& size) {
    // Each model stands on y = 0, its origin on the floor, and the collider's placement in the
    // recipe relies on that. The size written here becomes the box. The height returned matches
    // size.y except for the rug, which returns 0.1 against a box height of 0.12. Numbers other
    // than 0 to 4 give the bookshelf.
    switch (which) {
        case 0: {
            piece(m, "Pot", engine::meshes::cylinder(0.2f, 0.36f, 10), kTerracotta, {0, 0.18f, 0});
            piece(m, "Rim", engine::meshes::cylinder(0.23f, 0.06f, 10), Color::rgb8(170, 86, 58), {0, 0.36f, 0});
            piece(m, "Soil", engine::meshes::cylinder(0.19f, 0.02f, 10), Color::rgb8(80, 56, 40), {0, 0.38f, 0});
            const Color leaves[] = {pal::kLeaf, Color::rgb8(120, 176, 86), Color::rgb8(80, 132, 60)};
            for (int i = 0; i < 7; ++i) {
                // Seven fronds 51 degrees apart make 357 degrees, close to a full turn. The same
                // angle sets both offset and yaw: frond 1 stands at about x 0.078, z 0.063 and is
                // turned by 51 degrees.
                const float a = float(i) * 51.0f;
                const float rad = a * engine::kDegToRad;
                piece(m, "Frond", engine::meshes::cone(0.1f, 0.6f, 5), leaves[i % 3],
                      {0.1f * std::sin(rad), 0.38f, 0.1f * std::cos(rad)}, {28, a, 0});
            }
            piece(m, "Heart", engine::meshes::cone(0.09f, 0.7f, 5), pal::kLeaf, {0, 0.38f, 0});
            size = {0.7f, 1.05f, 0.7f};
            return 1.05f;
        }
        case 1: {
            piece(m, "Base", lp::BevelBox({0.36f, 0.05f, 0.36f}, 0.015f), pal::kSlate, {0, 0.025f, 0});
            piece(m, "Pole", engine::meshes::cylinder(0.025f, 1.45f, 8), pal::kSteel, {0, 0.75f, 0});
            piece(m, "Shade", engine::meshes::cylinder(0.2f, 0.32f, 10), kShade, {0, 1.55f, 0});
            piece(m, "Shade Rim", engine::meshes::cylinder(0.21f, 0.03f, 10), pal::kMustard, {0, 1.4f, 0});
            // Goes into the glow list instead of through piece, so that draw gives it the glowing
            // material rather than plain paint.
            m.glows.push_back({Color::rgb8(255, 230, 170),
                               {engine::meshes::sphere(0.07f, 8, 6), engine::Mat4::translation({0, 1.46f, 0})}});
            size = {0.44f, 1.72f, 0.44f};
            return 1.72f;
        }
        case 2: {
            // The three discs all rest on the floor, each centred at half its own thickness. Their
            // tops lie at 0.020, 0.024 and 0.028, so every smaller disc shows above the larger one
            // and no two surfaces coincide.
            piece(m, "Rug", engine::meshes::cylinder(0.9f, 0.02f, 16), pal::kTeal, {0, 0.01f, 0});
            piece(m, "Band", engine::meshes::cylinder(0.65f, 0.024f, 16), pal::kMustard, {0, 0.012f, 0});
            piece(m, "Centre", engine::meshes::cylinder(0.32f, 0.028f, 16), pal::kBrick, {0, 0.014f, 0});
            size = {1.8f, 0.12f, 1.8f};
            return 0.1f;
        }
        case 3: {
            const Color cloth = pal::kTeal, dark = Color::rgb8(40, 100, 104);
            piece(m, "Seat", lp::BevelBox({0.72f, 0.18f, 0.7f}, 0.05f), cloth, {0, 0.38f, 0.02f});
            piece(m, "Back", lp::BevelBox({0.72f, 0.62f, 0.16f}, 0.05f), dark, {0, 0.72f, -0.29f}, {-8, 0, 0});
            for (float x : {-0.38f, 0.38f})
                piece(m, "Arm", lp::BevelBox({0.14f, 0.34f, 0.7f}, 0.04f), dark, {x, 0.52f, 0.0f});
            for (float x : {-0.32f, 0.32f})
                for (float z : {-0.28f, 0.28f})
                    piece(m, "Leg", lp::BevelBox({0.06f, 0.3f, 0.06f}, 0.01f), pal::kDarkWood, {x, 0.15f, z});
            size = {0.92f, 1.08f, 0.78f};
            return 1.08f;
        }
        case 4: {
            // The top's underside is at 0.575 while the legs reach 0.58, so they overlap slightly
            // and no gap shows at the joint.
            piece(m, "Top", lp::BevelBox({0.62f, 0.05f, 0.62f}, 0.015f), pal::kWood, {0, 0.6f, 0});
            piece(m, "Shelf", lp::BevelBox({0.5f, 0.03f, 0.5f}, 0.01f), pal::kWood, {0, 0.22f, 0});
            for (float x : {-0.26f, 0.26f})
                for (float z : {-0.26f, 0.26f})
                    piece(m, "Leg", lp::BevelBox({0.05f, 0.58f, 0.05f}, 0.01f), pal::kDarkWood, {x, 0.29f, z});
            piece(m, "Vase", engine::meshes::cylinder(0.06f, 0.18f, 8), pal::kMustard, {0.1f, 0.72f, 0.05f});
            size = {0.64f, 0.82f, 0.64f};
            return 0.82f;
        }
        default: {
            const Color frame = pal::kDarkWood;
            piece(m, "Side", lp::BevelBox({0.05f, 1.8f, 0.34f}, 0.01f), frame, {-0.5f, 0.9f, 0});
            piece(m, "Side", lp::BevelBox({0.05f, 1.8f, 0.34f}, 0.01f), frame, {0.5f, 0.9f, 0});
            piece(m, "Back", lp::BevelBox({1.0f, 1.8f, 0.02f}, 0.005f), Color::rgb8(74, 50, 34), {0, 0.9f, -0.16f});
            const Color books[] = {pal::kBrick, pal::kTeal, pal::kMustard, pal::kCream, pal::kLeaf, pal::kSlate};
            for (int row = 0; row < 5; ++row) {
                // Boards sit at 0.04, 0.47, 0.90, 1.33 and 1.76. The fifth closes the case at the
                // top, which is why the loop stops before giving it books.
                const float y = 0.04f + 0.43f * float(row);
                piece(m, "Board", lp::BevelBox({0.96f, 0.04f, 0.32f}, 0.008f), pal::kWood, {0, y, 0});
                if (row == 4) break;
                for (int b = 0; b < 7; ++b) {
                    // Heights cycle through 0.24, 0.29 and 0.34 along a row. The clear space
                    // between boards is 0.43 - 0.04 = 0.39, so even the tallest book fits.
                    const float h = 0.24f + 0.05f * float((b * 7 + row * 3) % 3);
                    // A book's centre is the board's centre plus half the board's thickness, 0.02,
                    // plus half its own height, which puts it right on the board. Steps of 0.115
                    // leave 0.025 between books 0.09 wide. The colours move on by two places per
                    // row, so neighbouring rows don't line up.
                    piece(m, "Book", lp::BevelBox({0.09f, h, 0.24f}, 0.008f), books[(b + row * 2) % 6],
                          {-0.38f + 0.115f * float(b), y + 0.02f + h * 0.5f, 0.02f});
                }
            }
            size = {1.06f, 1.86f, 0.36f};
            return 1.86f;
        }
    }
}

// A poster: its picture faces -x and its back (+x) goes against the wall.
void buildPoster(engine::World& w, SceneObject& root, Model& m, int which, Vec3& size) {
    // Even looks measure 0.7 by 0.9 and odd ones 0.6 by 0.8; the frame adds 0.03 on every side.
    const float width = which % 2 == 0 ? 0.7f : 0.6f, height = which % 2 == 0 ? 0.9f : 0.8f;
    piece(m, "Frame", lp::BevelBox({0.03f, height + 0.06f, width + 0.06f}, 0.01f), pal::kDarkWood, {0.01f, 0, 0});
    SceneObject& picture = w.createObject("Picture", &root);
    // The frame is 0.03 thick and centred at x = 0.01, so its front face lies at -0.005. At -0.008
    // the picture is 0.003 in front of it and is not hidden by the frame.
    picture.setLocalPosition({-0.008f, 0, 0});
    picture.setLocalEulerAngles({0, 90, 0});
    auto& sprite = picture.addComponent<engine::SpriteRenderer>();
    sprite.sprite = posterPicture(which);
    sprite.size = {width, height};
    sprite.blend = engine::BlendMode::Opaque;
    size = {0.08f, height + 0.06f, width + 0.06f};
}

// Smoke and sparks over a broken piece.
void addFault(engine::World& w, SceneObject& root, PhysicalEquipmentDetails& details, float top) {
    // Hangs at the model's top as a child of the copy, so it moves and disappears with it. Both
    // effects have playOnAwake off, so a new copy shows no fault until something starts them.
    SceneObject& o = w.createObject("Fault", &root);
    o.setLocalPosition({0, top, 0});
    o.setLocalEulerAngles({-90, 0, 0});
    auto& smoke = o.addComponent<engine::ParticleEffect>();
    smoke.playOnAwake = false;
    smoke.looping = true;
    smoke.startLifetime = {1.0f, 1.6f};
    smoke.startSpeed = {0.3f, 0.6f};
    smoke.startSize = {0.12f, 0.22f};
    smoke.endSize = 3.0f;
    smoke.startColor = Color{0.3f, 0.3f, 0.32f, 0.7f};
    smoke.endColor = Color{1, 1, 1, 0};
    smoke.rateOverTime = 14;
    smoke.shapeAngle = 18;
    smoke.space = engine::SimulationSpace::World;
    // The cap leaves room to spare: 14 puffs a second living at most 1.6 seconds come to about 22
    // at a time.
    smoke.maxParticles = 60;
    SceneObject& s = w.createObject("Sparks", &o);
    auto& sparks = s.addComponent<engine::ParticleEffect>();
    sparks.playOnAwake = false;
    sparks.looping = true;
    sparks.startLifetime = {0.2f, 0.45f};
    sparks.startSpeed = {1.2f, 2.2f};
    sparks.startSize = {0.03f, 0.05f};
    sparks.startColor = Color::rgb8(255, 200, 90);
    sparks.endColor = Color{1, 0.5f, 0.2f, 0};
    sparks.gravity = 0.6f;
    sparks.rateOverTime = 9;
    sparks.shapeAngle = 50;
    sparks.lengthScale = 0.04f;
    sparks.blend = engine::BlendMode::Additive;
    sparks.maxParticles = 30;
    // Only the smoke is handed over; the sparks are reached as its child.
    details.FaultParticle = &smoke;
}

// Copies values one by one, so a new field that copies should inherit has to be added here.
// Template and FaultParticle are left out on purpose: the recipe stays with the catalogue entry,
// and addFault gives every copy its own effect.
void copyDetails(const PhysicalEquipmentDetails& from, PhysicalEquipmentDetails& to) {
    to.equipmentIndex = from.equipmentIndex;
    to.Health = from.Health;
    to.TotalHealth = from.TotalHealth;
    to.Name = from.Name;
    to.Consumption = from.Consumption;
    to.equipmentType = from.equipmentType;
    to.Price = from.Price;
    to.RepairingPrice = from.RepairingPrice;
    to.RequiredExperience = from.RequiredExperience;
    to.ImageSprite = from.ImageSprite;
    to.CurrentInStorage = from.CurrentInStorage;
}

}  // namespace

// Call it once the recipe has run, because the recipe adds the box; without one it returns null
// and leaves the copy unchanged. While ObjectPlacing is on the copy, equipment_aim::Look does not
// treat it as placed equipment.
ObjectPlacing* AddPlacingParts(SceneObject& copy) {
    auto* box = copy.getComponent<engine::BoxCollider>();
    if (!box) return nullptr;
    // A trigger on a body of its own, so the copy feels what it overlaps without pushing it.
    box->setTrigger(true);
    auto& body = copy.addComponent<engine::Rigidbody>();
    body.setKinematic(true);
    body.setUseGravity(false);
    auto& placing = copy.addComponent<ObjectPlacing>();
    placing.Collider_HasTrigger_Placing = box;
    placing.Rigidbody_Placing = &body;
    return &placing;
}

// The pointers returned follow the order of the items and do not own anything: the components
// belong to objects in the world and are valid only as long as those exist.
std::vector<PhysicalEquipmentDetails*> BuildEquipmentCatalogue(engine::World& world,
                                                              const std::vector<CatalogueItem>& items) {
    world.layers().define(kHologramLayer);
    SceneObject& shelf = world.createObject("Equipment Catalogue");
    // The templates hang under an inactive parent, so they hold data and recipes without taking
    // part in the scene.
    shelf.setActive(false);
    std::vector<PhysicalEquipmentDetails*> out;
    int decoration = 0, poster = 0;
    for (const CatalogueItem& item : items) {
        SceneObject& o = world.createObject(item.name, &shelf);
        auto& details = o.addComponent<PhysicalEquipmentDetails>();
        details.Name = item.name;
        details.equipmentType = item.type;
        details.Price = item.price;
        details.RequiredExperience = item.requiredExperience;
        details.RepairingPrice = item.repairingPrice;
        details.TotalHealth = item.totalHealth;
        details.Health = item.totalHealth;
        details.Consumption = item.consumption;
        const bool isPoster = item.type == EquipmentType::Poster;
        // Decorations and posters are counted separately, and the count wraps at 6 and 4 looks. A
        // seventh decoration would have look 6, and 6 % 6 = 0 gives it the fern's picture and
        // model again.
        const int look = isPoster ? poster++ : decoration++;
        details.ImageSprite = engine::Sprite(isPoster ? posterPicture(look % 4) : decorationPicture(look % 6));
        // The recipe reads the template's values when a copy is made, so a scene may tune them.
        engine::Ref<PhysicalEquipmentDetails> source = &details;
        details.Template.name = item.name;
        // Captures by value, as the recipe outlives this loop and the caller's item list. The
        // template is held through a Ref and tested on use; if it is gone, the copy keeps the
        // component's default values.
        details.Template.build = [source, look, isPoster](SceneObject& copy) {
            engine::World& w = *engine::World::current();
            // equipment_aim::Look ignores anything without this tag, so a copy lacking it could
            // not be taken back or repaired.
            copy.setTag("Item");
            auto& own = copy.addComponent<PhysicalEquipmentDetails>();
            if (const PhysicalEquipmentDetails* from = source.get()) copyDetails(*from, own);
            Vec3 size;
            float top = 0.3f;
            if (isPoster) {
                // Runs for every copy, because the picture is an object of its own under the copy.
                // Only the frame's merged mesh is reused, and the recorded model is then dropped.
                Model m;
                buildPoster(w, copy, m, look % 4, size);
                static std::map<int, MergedModel> frames;
                auto it = frames.find(look % 4);
                if (it == frames.end()) it = frames.emplace(look % 4, merge(m)).first;
                draw(w, copy, it->second);
                // A poster's origin is at its centre, so its top edge is half its height up: 0.48
                // for a frame 0.96 high.
                top = size.y * 0.5f;
            } else {
                // The first copy of a look builds and measures the model; later ones take mesh,
                // size and height from here. Changes to buildDecoration therefore have no effect
                // on a look already stored.
                static std::map<int, MergedModel> models;
                auto it = models.find(look % 6);
                if (it == models.end()) {
                    Model m;
                    Vec3 measured;
                    const float height = buildDecoration(m, look % 6, measured);
                    MergedModel merged = merge(m);
                    merged.size = measured;
                    merged.top = height;
                    it = models.emplace(look % 6, std::move(merged)).first;
                }
                draw(w, copy, it->second);
                size = it->second.size;
                top = it->second.top;
            }
            addFault(w, copy, own, top);
            auto& box = copy.addComponent<engine::BoxCollider>();
            if (isPoster) {
                box.setSize(size);
            } else {
                // Lifted clear of the floor it stands on and a little inside its outline, so
                // standing on a floor or next to a wall is not an overlap.
                box.setSize({size.x * 0.94f, std::max(0.04f, size.y - 0.04f), size.z * 0.94f});
                // The bottom of the box is always 0.03 above the floor. For the rug, 0.12 - 0.04
                // gives a height of 0.08 and a centre at 0.07, so the box spans 0.03 to 0.11. The
                // minimum of 0.04 keeps a very flat piece from getting a box of zero or negative
                // height.
                box.setCenter({0, 0.03f + std::max(0.04f, size.y - 0.04f) * 0.5f, 0});
            }
        };
        out.push_back(&details);
    }
    return out;
}

}  // namespace Kestrelway
