/*
 * Puts up street name signs at crossings and at the town's own sign posts, with few materials and
 * draws. Crossings are found from the street layout, and each panel asked for also paints its
 * name's picture if there is none yet. Once all panels are known, the pictures are packed into one
 * atlas, and each name's merged mesh has its texture coordinates moved into its slot. The order
 * matters: packing needs the full set of pictures, and the coordinates need the atlas's final
 * size.
 */
#include "game/campaign_levels/street_signs.h"

#include "engine/render/material.h"
#include "engine/render/matrix.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "engine/ui/font.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game::campaign_levels {

using engine::Color;
using engine::Mat4;
using engine::Quat;
using engine::SceneObject;

namespace {

constexpr int kTextPixels = 44;
// Wider than the 3-pixel rim painted below, which keeps the letters clear of it.
constexpr int kPad = 14;
constexpr float kPanelHeight = 0.8f;      // metres
constexpr float kPostHeight = 3.6f;
// Half of a 12 m road is 6, so the post stands 1.4 m beyond the edge of both roads.
constexpr float kCornerOffset = 7.4f;     // from a crossing's centre, just off a 12 m road

const Color kSignGreen = Color::rgb8(20, 92, 70);
// The widest picture every phone's renderer takes.
constexpr int kAtlasLimit = 2048;

// The name in white on the sign's green with a white rim; no font, a blank sign.
engine::ImageRef signPicture(const std::string& name) {
    // Measures the whole name first, because the image needs its size before any letter is drawn.
    engine::Font* font = engine::FontLibrary::instance().font(engine::FontStyle::Bold);
    const std::vector<uint32_t> codepoints = engine::decodeUtf8(name);
    float width = 0;
    engine::FontMetrics metrics{};
    if (font) {
        metrics = font->metrics(kTextPixels);
        for (uint32_t cp : codepoints) width += font->glyph(cp, kTextPixels).advance;
    } else {
        // Without a font the size is estimated, so the blank panel still has a believable length:
        // ten letters give a picture of about 292 by 72 pixels.
        width = float(codepoints.size()) * kTextPixels * 0.6f;
        metrics.ascent = kTextPixels * 0.8f;
        metrics.descent = kTextPixels * 0.2f;
    }
    const int w = int(std::ceil(width)) + 2 * kPad;
    const int h = int(std::ceil(metrics.ascent + metrics.descent)) + 2 * kPad;
    auto img = std::make_shared<engine::Image>("Sign " + name, w, h, kSignGreen);
    for (int x = 0; x < w; ++x) {
        for (int t = 0; t < 3; ++t) {
            img->setPixel(x, t, Color::white());
            img->setPixel(x, h - 1 - t, Color::white());
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int t = 0; t < 3; ++t) {
            img->setPixel(t, y, Color::white());
            img->setPixel(w - 1 - t, y, Color::white());
        }
    }
    if (!font) return img;
    float pen = kPad;
    // Rows count upwards from the bottom, so the baseline sits above the padding by the depth of
    // the descending letters.
    const float baseline = kPad + metrics.descent;
    for (uint32_t cp : codepoints) {
        const engine::Glyph g = font->glyph(cp, kTextPixels);
        if (const engine::Image* page = g.page.get()) {
            const int gw = int(g.x1 - g.x0), gh = int(g.y1 - g.y0);
            // Texture coordinates are fractions of the glyph page; scaling by its size and
            // rounding gives the whole pixel where the glyph starts.
            const int sx0 = int(std::lround(g.uv0.x * float(page->width)));
            const int sy0 = int(std::lround(g.uv0.y * float(page->height)));
            for (int row = 0; row < gh; ++row) {
                for (int col = 0; col < gw; ++col) {
                    const int sx = sx0 + col, sy = sy0 + row;
                    // Rounding can push the glyph's box past the page's edge, and reading there
                    // would leave the pixel array.
                    if (sx < 0 || sy < 0 || sx >= page->width || sy >= page->height) continue;
                    // Pixels take four bytes and the fourth is the alpha, used here as the
                    // letter's coverage.
                    const float a = float(page->rgba[(size_t(sy) * size_t(page->width) + size_t(sx)) * 4 + 3]) / 255.0f;
                    if (a <= 0) continue;
                    // Blends from the sign's green to white by coverage, which keeps the letters'
                    // edges smooth. Pixels with no coverage are skipped above, so a glyph's empty
                    // box does not wipe out its neighbour.
                    img->setPixel(int(pen + g.x0) + col, int(baseline + g.y0) + row, Color::lerp(kSignGreen, Color::white(), a));
                }
            }
        }
        // Outside the page check, so a glyph without a picture still moves the pen on.
        pen += g.advance;
    }
    return img;
}

struct Crossing {
    engine::Vec2 at;
    // Both pointers lead into the layout's street list, so a Crossing must not outlive that
    // layout.
    const Street* northSouth;
    const Street* eastWest;
};

// A street's y is the world's z. A street that spans as much in x as in y counts as east-west.
bool runsNorthSouth(const Street& s) { return std::fabs(s.to.x - s.from.x) < std::fabs(s.to.y - s.from.y); }

std::vector<Crossing> crossings(const TownLayout& town) {
    std::vector<Crossing> out;
    for (const Street& a : town.streets) {
        if (!runsNorthSouth(a)) continue;
        for (const Street& b : town.streets) {
            if (runsNorthSouth(b)) continue;
            // Takes one x for the whole north-south street and one z for the other, so the result
            // relies on streets that follow the axes.
            const float x = a.from.x, z = b.from.y;
            // The ends are included, so a street that stops exactly on another one still makes a
            // crossing.
            const bool onA = z >= std::min(a.from.y, a.to.y) && z <= std::max(a.from.y, a.to.y);
            const bool onB = x >= std::min(b.from.x, b.to.x) && x <= std::max(b.from.x, b.to.x);
            if (onA && onB) out.push_back({{x, z}, &a, &b});
        }
    }
    return out;
}

}  // namespace

// Returns the number of renderers made: one for each different name, plus one for the posts if
// there are any.
int BuildStreetSigns(engine::World& world, SceneObject& parent, const TownLayout& town, int layer) {
    SceneObject& root = world.createObject("Street Signs", &parent);
    root.setLayer(layer);
    // Keyed by name, so streets and signs with the same text share one picture and one merged
    // mesh.
    std::map<std::string, std::vector<engine::MeshPart>> panels;
    std::map<std::string, engine::ImageRef> pictures;
    std::vector<engine::MeshPart> posts;
    const engine::MeshRef quad = engine::meshes::quad();
    const engine::MeshRef post = engine::meshes::cylinder(0.07f, kPostHeight, 8);

    auto width = [&](const std::string& name) {
        // The lookup adds an empty entry for a new name, which the next line fills. This is how
        // the atlas loop later finds a picture for each panel.
        engine::ImageRef& picture = pictures[name];
        if (!picture) picture = signPicture(name);
        // Keeps the picture's proportions at the fixed panel height: 292 by 72 pixels gives about
        // 3.24 m.
        return kPanelHeight * float(picture->width) / float(std::max(1, picture->height));
    };
    // Hung from the post toward the crossing, `along` the road it names.
    auto panel = [&](const std::string& name, engine::Vec3 foot, float height, engine::Vec3 along, float yaw) {
        const float w = width(name);
        // The near edge starts 0.1 from the post's axis, just clear of its radius of 0.07.
        const engine::Vec3 centre = foot + engine::Vec3{0, height, 0} + along * (w * 0.5f + 0.1f);
        const engine::Vec3 size{w, kPanelHeight, 1};
        // Both faces, each reading the right way round.
        panels[name].push_back({quad, Mat4::trs(centre, Quat::euler(0, yaw, 0), size)});
        panels[name].push_back({quad, Mat4::trs(centre, Quat::euler(0, yaw + 180, 0), size)});
    };
    for (const Crossing& c : crossings(town)) {
        const engine::Vec3 foot{c.at.x + kCornerOffset, 0, c.at.y + kCornerOffset};
        posts.push_back({post, Mat4::trs(foot + engine::Vec3{0, kPostHeight * 0.5f, 0}, Quat{}, {1, 1, 1})});
        // A panel along each road: the north-south one faces east and west, the other north and south.
        panel(c.northSouth->name, foot, kPostHeight - 0.45f, {0, 0, -1}, 90);
        // The panels are centred at 3.15 and 2.25. Being 0.8 high, they leave a gap of 0.1 between
        // them and do not cut through each other.
        panel(c.eastWest->name, foot, kPostHeight - 1.35f, {-1, 0, 0}, 0);
    }
    for (const SignPost& sign : town.signs) {
        const engine::Vec3 foot = Ground(sign.at);
        // The angle is measured from +z towards +x: 0 reaches along +z and 90 along +x. The quad's
        // width lies along x at yaw 0, hence the 90 taken off below.
        const float reach = sign.reach * engine::kDegToRad;
        posts.push_back({post, Mat4::trs(foot + engine::Vec3{0, kPostHeight * 0.5f, 0}, Quat{}, {1, 1, 1})});
        panel(sign.text, foot, kPostHeight - 0.45f, {std::sin(reach), 0, std::cos(reach)}, sign.reach - 90);
    }
    // Every name on one picture, in rows no wider than a phone's smallest texture allows, so
    // all the panels share one material and, never moving, merge into one draw.
    struct Slot {
        int x = 0, y = 0;
    };
    std::map<std::string, Slot> slots;
    int atlasWidth = 0, atlasHeight = 0, rowX = 0, rowY = 0, rowHeight = 0;
    for (auto& [name, picture] : pictures) {
        // Pictures 1200, 700 and 300 wide go to x 0 and 1200, and the third opens a new row
        // because 2200 is over 2048. The check on rowX avoids an empty first row for a picture
        // wider than the limit.
        if (rowX > 0 && rowX + picture->width > kAtlasLimit) {
            rowY += rowHeight;
            // The row's height starts again too, so a tall picture in one row does not space out
            // the rows after it.
            rowX = rowHeight = 0;
        }
        slots[name] = {rowX, rowY};
        rowX += picture->width;
        rowHeight = std::max(rowHeight, picture->height);
        atlasWidth = std::max(atlasWidth, rowX);
        atlasHeight = std::max(atlasHeight, rowY + rowHeight);
    }
    // A town without any names still gets an image of one pixel rather than one of size zero.
    auto atlas = std::make_shared<engine::Image>("street signs", std::max(1, atlasWidth), std::max(1, atlasHeight), kSignGreen);
    for (auto& [name, picture] : pictures) {
        const Slot at = slots[name];
        for (int y = 0; y < picture->height; ++y) {
            const size_t from = size_t(y) * size_t(picture->width) * 4;
            // Both offsets are in bytes, four to a pixel. Rows are copied one at a time because
            // the atlas is usually wider than the picture.
            const size_t to = (size_t(at.y + y) * size_t(atlas->width) + size_t(at.x)) * 4;
            std::copy_n(picture->rgba.begin() + std::ptrdiff_t(from), size_t(picture->width) * 4,
                        atlas->rgba.begin() + std::ptrdiff_t(to));
        }
    }
    auto material = std::make_shared<engine::Material>("street signs", Color::white());
    material->setMainTexture(atlas);
    // A little glow of its own so the names read in the shade of the buildings.
    material->setColor("_EmissionColor", Color(0.12f, 0.12f, 0.12f));
    material->enableKeyword("_EMISSION");

    int renderers = 0;
    for (auto& [name, parts] : panels) {
        SceneObject& o = world.createObject("Sign " + name, &root);
        o.setLayer(layer);
        engine::MeshRef mesh = engine::meshes::merge(parts);
        // The panel's picture is its slot of the shared one.
        const engine::Image& picture = *pictures[name];
        const Slot at = slots[name];
        for (engine::Vec2& uv : mesh->uvs) {
            // Maps 0 to 1 across the panel onto its slot: at x 1200 and 700 wide in an atlas of
            // 1900, u runs from about 0.63 to 1.
            uv = {(float(at.x) + uv.x * float(picture.width)) / float(atlas->width),
                  (float(at.y) + uv.y * float(picture.height)) / float(atlas->height)};
        }
        mesh->finish();
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = mesh;
        r.setSharedMaterials({material});
        r.isStatic = true;
        ++renderers;
    }
    // With no posts there is nothing to merge, so no object is made or counted.
    if (!posts.empty()) {
        SceneObject& o = world.createObject("Sign Posts", &root);
        o.setLayer(layer);
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = engine::meshes::merge(posts);
        r.setSharedMaterials({std::make_shared<engine::Material>("sign post", Color::rgb8(70, 74, 78))});
        r.isStatic = true;
        ++renderers;
    }
    return renderers;
}

}  // namespace game::campaign_levels
