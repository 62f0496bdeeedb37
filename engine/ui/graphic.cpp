/*
 * Turns the rectangles of widgets into triangles in a ScreenDrawList. Graphic::draw calls the
 * widget's populate, either straight into the target list or, with an enabled Outline, into a
 * scratch list that is then copied out five times. UiImage::populate fits the rectangle to the
 * picture's aspect, then makes a fan for a partial radial fill or up to nine cells cut to the
 * filled part. Shapes are worked out in local units and converted by UiDrawContext::toScreen as
 * they are written. The animation setters return whether they know the property's name.
 */
#include "engine/ui/graphic.h"

#include "engine/core/log.h"
#include "engine/ui/ui_element.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

// Corners run bottom-left, bottom-right, top-right, top-left, with picture coordinates in the same
// order. Each corner is converted on its own, so the quad follows whatever rotation or skew the
// axes hold. Empty rectangles and fully transparent colours add nothing.
void UiDrawContext::quad(const ImageRef& image, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c) const {
    if (!list || max.x <= min.x || max.y <= min.y) return;
    Color m = c * multiply;
    if (m.a <= 0) return;
    Vec2 corners[4] = {toScreen(min), toScreen({max.x, min.y}), toScreen(max), toScreen({min.x, max.y})};
    Vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
    list->addQuad(image, corners, uvs, m);
}

// ---------------------------------------------------------------- Graphic

UiElement* Graphic::element() const { return object().getComponent<UiElement>(); }

void Graphic::draw(const UiDrawContext& ctx, const Outline* outline) {
    if (!outline || !outline->enabled() || !ctx.list) {
        populate(ctx);
        return;
    }
    // Build the graphic aside, then lay the offset copies down first so they sit behind it.
    static ScreenDrawList scratch;  // one thread draws; kept to spare the allocations
    // Shared by all graphics, so a populate() must not itself draw an outlined graphic: that would
    // clear this list while it is being filled.
    scratch.clear();
    UiDrawContext local = ctx;
    local.list = &scratch;
    populate(local);
    ScreenDrawList& out = *ctx.list;
    Vec2 d = outline->effectDistance;
    // The four diagonals: a distance of (2, -2) gives (2, -2), (2, 2), (-2, -2) and (-2, 2).
    Vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    auto append = [&](Vec2 shift, const Color* flat) {
        // Taken before the copy is added. Scratch indices count from 0, so with 100 vertices
        // already in the list, index 3 becomes 103.
        uint32_t base = static_cast<uint32_t>(out.vertices.size());
        for (const auto& v : scratch.vertices) {
            ScreenVertex nv = v;
            nv.position += shift;
            // Keeps the shape of soft edges and fades: effect alpha 0.5 over a vertex alpha of 0.8
            // gives 0.4.
            if (flat) nv.color = flat->withAlpha(flat->a * v.color.a);
            out.vertices.push_back(nv);
        }
        static std::vector<uint32_t> idx;
        // Batches are copied one by one because each has its own image.
        for (const auto& b : scratch.batches) {
            idx.assign(scratch.indices.begin() + b.firstIndex, scratch.indices.begin() + b.firstIndex + b.indexCount);
            for (auto& i : idx) i += base;
            out.appendIndices(b.image, idx.data(), idx.size());
        }
    };
    // The vertices already carry the group alpha; the effect takes it from them.
    Color effect = outline->effectColor;
    // A shift is a movement, not a position, so it goes through the axes without the origin.
    for (Vec2 o : offsets) append(ctx.axisX * o.x + ctx.axisY * o.y, &effect);
    append({}, nullptr);
}

bool Graphic::setAnimatedFloat(std::string_view property, float value) {
    // A value that is not finite leaves the colour alone, while the property still counts as
    // handled.
    if (!std::isfinite(value)) return property == "alpha" || property.starts_with("color.");
    if (property == "alpha" || property == "color.a") {
        color.a = value;
    } else if (property == "color.r") {
        color.r = value;
    } else if (property == "color.g") {
        color.g = value;
    } else if (property == "color.b") {
        color.b = value;
    } else {
        return false;
    }
    return true;
}

bool Graphic::setAnimatedColor(std::string_view property, Color value) {
    if (property != "color") return false;
    color = value;
    return true;
}

// ---------------------------------------------------------------- UiImage

void UiImage::setFillAmount(float amount) {
    // Caught before the clamp, since NaN fails every ordering comparison. Infinities go on to the
    // clamp.
    if (std::isnan(amount)) {
        Log::warning("Image \"{}\": fill amount is not a number; kept at {}", object().name, fillAmount_);
        return;
    }
    fillAmount_ = mathf::clamp01(amount);
}

bool UiImage::setAnimatedFloat(std::string_view property, float value) {
    if (property == "fillAmount") {
        // Unlike setFillAmount, this ignores infinities as well and logs nothing, yet still
        // reports the property as handled.
        if (std::isfinite(value)) fillAmount_ = mathf::clamp01(value);
        return true;
    }
    return Graphic::setAnimatedFloat(property, value);
}

namespace {

// One piece of the picture: its rectangle in local units and the matching picture coordinates.
struct Cell {
    Vec2 min, max, uvMin, uvMax;
};

// Cuts a cell to [lo, hi] along one axis, moving its picture coordinates with it.
bool clipCell(Cell& c, float lo, float hi, bool xAxis) {
    float a = xAxis ? c.min.x : c.min.y;
    float b = xAxis ? c.max.x : c.max.y;
    float ua = xAxis ? c.uvMin.x : c.uvMin.y;
    float ub = xAxis ? c.uvMax.x : c.uvMax.y;
    float na = std::max(a, lo);
    float nb = std::min(b, hi);
    // Nothing is left inside the range; the cell is unchanged and the caller skips it.
    if (nb <= na) return false;
    float span = b - a;
    // Picture coordinates move in proportion, so the picture is cut and not squeezed: a cell from
    // 0 to 100 with coordinates 0 to 1, cut to [25, 75], gets 0.25 to 0.75.
    float nua = span > 0 ? ua + (ub - ua) * (na - a) / span : ua;
    float nub = span > 0 ? ua + (ub - ua) * (nb - a) / span : ub;
    if (xAxis) {
        c.min.x = na;
        c.max.x = nb;
        c.uvMin.x = nua;
        c.uvMax.x = nub;
    } else {
        c.min.y = na;
        c.max.y = nb;
        c.uvMin.y = nua;
        c.uvMax.y = nub;
    }
    return true;
}

}  // namespace

void UiImage::populate(const UiDrawContext& ctx) {
    if (!ctx.list) return;
    Rect r = ctx.rect;
    Color c = color * tint();
    if (preserveAspect && sprite.image && sprite.image->width > 0 && sprite.image->height > 0 && r.width > 0 &&
        r.height > 0) {
        float aspect = static_cast<float>(sprite.image->width) / static_cast<float>(sprite.image->height);
        // The rectangle is too wide for the picture, so the width shrinks and the rest is split
        // between both sides. A square picture in 200 x 100 becomes 100 wide, moved right by 50.
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    if (r.width <= 0 || r.height <= 0) return;
    bool filled = fillMethod != FillMethod::None;
    if (filled && fillAmount_ <= 0) return;

    // A full radial fill goes on to the cells below, which also honour the slice borders; the fan
    // stretches the whole picture over the rectangle.
    if (fillMethod == FillMethod::Radial360 && fillAmount_ < 1) {
        // A fan from the centre over the swept part of the rectangle's outline.
        Vec2 centre = r.center();
        float hw = r.width * 0.5f, hh = r.height * 0.5f;
        static constexpr float kStart[4] = {-90, 0, 90, 180};
        // Degrees counter-clockwise from the right, indexed by the origin's number: bottom, right,
        // top, left. The mask keeps the index within the table.
        float start = kStart[static_cast<int>(fillOrigin) & 3];
        // With y up, clockwise means falling angles: a quarter from the top goes from 90 to 0.
        float sweep = 360.0f * fillAmount_ * (fillClockwise ? -1.0f : 1.0f);
        std::vector<float> angles{start, start + sweep};
        float cornerAngles[4] = {std::atan2(hh, hw) * kRadToDeg, std::atan2(hh, -hw) * kRadToDeg,
                                 std::atan2(-hh, -hw) * kRadToDeg, std::atan2(-hh, hw) * kRadToDeg};
        float lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
        for (float ca : cornerAngles) {
            // The sweep can reach from -450 to 540, so each corner is also tried whole turns away.
            // Corners inside it become fan points; without them the edge would cut straight across
            // the corner.
            for (float k = -720; k <= 720; k += 360) {
                if (ca + k > lo && ca + k < hi) angles.push_back(ca + k);
            }
        }
        // The fan joins neighbouring angles, so the corners must be in order between the two ends.
        std::sort(angles.begin(), angles.end());
        auto onOutline = [&](float deg) {
            float a = deg * kDegToRad;
            Vec2 d{std::cos(a), std::sin(a)};
            // Distance along the ray to a vertical side and to a horizontal one; the nearer is the
            // outline. With half sizes 100 and 50 at 45 degrees these are 141.4 and 70.7, giving
            // the point (50, 50) from the centre. The huge value stands for a side the ray runs
            // parallel to.
            float tx = std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e30f;
            float ty = std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e30f;
            return centre + d * std::min(tx, ty);
        };
        auto uvAt = [&](Vec2 p) { return Vec2{(p.x - r.x) / r.width, (p.y - r.y) / r.height}; };
        // The fan does not pass through quad(), so the context's colour and the transparency check
        // are applied here.
        Color m = c * ctx.multiply;
        if (m.a <= 0) return;
        ScreenDrawList& list = *ctx.list;
        uint32_t base = static_cast<uint32_t>(list.vertices.size());
        list.vertices.push_back({ctx.toScreen(centre), uvAt(centre), m});
        for (float a : angles) {
            Vec2 p = onOutline(a);
            list.vertices.push_back({ctx.toScreen(p), uvAt(p), m});
        }
        std::vector<uint32_t> idx;
        // Vertex `base` is the centre, so n outline points make n - 1 triangles.
        for (uint32_t i = 1; i + 1 < static_cast<uint32_t>(angles.size()) + 1; ++i) {
            idx.insert(idx.end(), {base, base + i, base + i + 1});
        }
        list.appendIndices(sprite.image, idx.data(), idx.size());
        return;
    }

    // Nine cells (one for a plain picture), then cut to the filled part.
    float xs[4] = {r.x, r.x, r.x + r.width, r.x + r.width};
    // Without slicing, the first two and last two lines coincide, which leaves the outer cells
    // empty and the middle one covering everything.
    float ys[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
    float us[4] = {0, 0, 1, 1};
    float vs[4] = {0, 0, 1, 1};
    bool sliced = sprite.image && sprite.border.any() && sprite.image->width > 0 && sprite.image->height > 0;
    if (sliced) {
        const SliceBorder& b = sprite.border;
        float iw = static_cast<float>(sprite.image->width), ih = static_cast<float>(sprite.image->height);
        float bl = b.left * borderScale, br = b.right * borderScale;
        float bb = b.bottom * borderScale, bt = b.top * borderScale;
        // Borders wider than the rectangle shrink together so the corners still meet.
        if (bl + br > r.width && bl + br > 0) {
            // Borders of 30 and 30 in a width of 40 are scaled by 2/3 to 20 each, leaving no
            // middle column.
            float k = r.width / (bl + br);
            bl *= k;
            br *= k;
        }
        if (bb + bt > r.height && bb + bt > 0) {
            float k = r.height / (bb + bt);
            bb *= k;
            bt *= k;
        }
        xs[1] = r.x + bl;
        xs[2] = r.x + r.width - br;
        ys[1] = r.y + bb;
        ys[2] = r.y + r.height - bt;
        // Picture coordinates use the unscaled border: 12 pixels of a 48 pixel picture end at
        // 0.25, whatever borderScale is.
        us[1] = b.left / iw;
        us[2] = 1 - b.right / iw;
        vs[1] = b.bottom / ih;
        vs[2] = 1 - b.top / ih;
    }
    // The window of the rectangle that stays visible. Horizontal and vertical fills move the edge
    // opposite their origin: width 200 at 0.25 from the right keeps 150 to 200.
    float fx0 = r.x, fx1 = r.x + r.width, fy0 = r.y, fy1 = r.y + r.height;
    if (fillMethod == FillMethod::Horizontal) {
        float w = r.width * fillAmount_;
        if (fillOrigin == FillOrigin::Right) {
            fx0 = fx1 - w;
        } else {
            fx1 = fx0 + w;
        }
    } else if (fillMethod == FillMethod::Vertical) {
        float h = r.height * fillAmount_;
        if (fillOrigin == FillOrigin::Top) {
            fy0 = fy1 - h;
        } else {
            fy1 = fy0 + h;
        }
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            Cell cell{{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}};
            if (cell.max.x <= cell.min.x || cell.max.y <= cell.min.y) continue;
            if (!clipCell(cell, fx0, fx1, true) || !clipCell(cell, fy0, fy1, false)) continue;
            // `c` leaves out ctx.multiply, because quad() applies it.
            ctx.quad(sprite.image, cell.min, cell.max, cell.uvMin, cell.uvMax, c);
        }
    }
}

}  // namespace engine
