/*
 * Lays a string out into textured quads and draws them. Drawing compares the current settings with
 * a cached key and runs the layout only on a difference: decode, fetch glyphs at a baked pixel
 * size, break into lines, then place quads in the element's local units. Measuring borrows the
 * same layout and cache with a huge rectangle, then restores the drawn layout.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A non-finite input gives 0, which layout() treats as nothing to draw. Above 400 the glyphs are
// baked at 400 and stretched: size 32 at scale 20 wants 640 and gets 400, and the unit factor in
// layout() makes up the difference.
int pixelSizeFor(float fontSize, float pixelScale) {
    if (!std::isfinite(fontSize) || !std::isfinite(pixelScale)) return 0;
    return std::clamp(static_cast<int>(std::lround(fontSize * pixelScale)), 1, 400);
}

}  // namespace

void Text::layout(const Key& key) {
    key_ = key;
    laidOut_ = true;
    placed_.clear();
    extent_ = {};
    lineCount_ = 0;
    if (key.text.empty() || key.pixelSize <= 0 || !(key.fontSize > 0)) return;
    Font* font = FontLibrary::instance().font(key.bold ? FontStyle::Bold : FontStyle::Regular);
    if (!font) return;

    const int px = key.pixelSize;
    const float unit = key.fontSize / static_cast<float>(px);  // local units per baked pixel
    std::vector<uint32_t> cps = decodeUtf8(key.text);
    std::vector<Glyph> glyphs(cps.size());
    for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] != '\n' && cps[i] != '\r') glyphs[i] = font->glyph(cps[i], px);
    }
    auto advance = [&](size_t i, size_t lineStart) {
        float a = glyphs[i].advance;
        if (i > lineStart) a += font->kerning(cps[i - 1], cps[i], px);
        return a;
    };

    struct Line {
        size_t begin, end;  // [begin, end) of cps, trailing spaces excluded from the width
        float width;
    };
    std::vector<Line> lines;
    const float maxWidth = key.rect.width / unit;
    size_t i = 0;
    // The bound is <= so that text ending in a newline still gets its last, empty line.
    while (i <= cps.size()) {
        size_t start = i;
        float width = 0;
        size_t lastSpace = SIZE_MAX;
        float widthAtSpace = 0;
        bool broke = false;
        for (; i < cps.size() && cps[i] != '\n'; ++i) {
            if (cps[i] == '\r') continue;
            float a = advance(i, start);
            bool space = cps[i] == ' ';
            // A space never triggers a break. With i > start, a line without spaces keeps at least
            // one code point, so the loop moves forward even in a zero-width rectangle.
            if (key.wrap && !space && i > start && width + a > maxWidth) {
                if (lastSpace != SIZE_MAX) {
                    lines.push_back({start, lastSpace, widthAtSpace});
                    // The word after the space is measured again as the start of the next line.
                    i = lastSpace + 1;
                } else {
                    lines.push_back({start, i, width});
                }
                broke = true;
                break;
            }
            if (space) {
                lastSpace = i;
                widthAtSpace = width;
            }
            width += a;
        }
        if (broke) continue;
        // Trailing spaces do not push the line off its alignment.
        size_t end = i;
        float trimmed = width;
        while (end > start && cps[end - 1] == ' ') {
            --end;
            trimmed -= glyphs[end].advance;
        }
        lines.push_back({start, end, trimmed});
        ++i;  // past the newline (or the end)
    }

    FontMetrics fm = font->metrics(px);
    float lineHeight = fm.lineHeight() * key.lineSpacing * unit;
    float ascent = fm.ascent * unit;
    float blockHeight = (lines.size() - 1) * lineHeight + (fm.ascent + fm.descent) * unit;
    const Rect& r = key.rect;
    // The enum runs row by row, three to a row: LowerCenter is 7, so column 1 and row 2.
    int column = static_cast<int>(key.alignment) % 3;
    int row = static_cast<int>(key.alignment) / 3;
    // y grows upward. With r.y 0, height 100 and a block of 40, the top lies at 100, 70 or 40 for
    // the upper, middle and lower rows.
    float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + blockHeight) * 0.5f : r.y + blockHeight;
    float baseline = top - ascent;
    for (const Line& line : lines) {
        float w = line.width * unit;
        float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
        extent_.x = std::max(extent_.x, w);
        float pen = 0;
        for (size_t k = line.begin; k < line.end; ++k) {
            if (cps[k] == '\r') continue;
            if (k > line.begin) pen += font->kerning(cps[k - 1], cps[k], px);
            const Glyph& g = glyphs[k];
            // A glyph without a page has nothing to draw but still moves the pen.
            if (g.page) {
                placed_.push_back({{x + (pen + g.x0) * unit, baseline + g.y0 * unit},
                                   {x + (pen + g.x1) * unit, baseline + g.y1 * unit},
                                   g.uv0,
                                   g.uv1,
                                   g.page});
            }
            pen += g.advance;
        }
        baseline -= lineHeight;
    }
    extent_.y = blockHeight;
    lineCount_ = static_cast<int>(lines.size());
}

void Text::populate(const UiDrawContext& ctx) {
    // The text is copied into the cache only when a new layout is needed, not every frame.
    Key key{{}, fontSize, lineSpacing, ctx.rect, pixelSizeFor(fontSize, ctx.pixelScale), bold, wrap, alignment};
    if (!laidOut_ || text != key_.text || !key.sameSettings(key_)) {
        key.text = text;
        layout(key);
    }
    // Colour is not part of the key, so fades and tints reuse the placed quads.
    Color c = color * tint();
    for (const Placed& p : placed_) ctx.quad(p.page, p.min, p.max, p.uv0, p.uv1, c);
}

Vec2 Text::preferredSize() {
    float scale = std::fabs(object().lossyScale().y);
    if (!(scale > 1e-6f)) scale = 1;
    // Unbounded and unwrapped: the text's natural size.
    Key key{text, fontSize, lineSpacing, Rect{0, 0, 1e9f, 1e9f}, pixelSizeFor(fontSize, scale), bold, false};
    // layout() overwrites key_, so the key of the drawn layout is copied first.
    Key saved = key_;
    bool had = laidOut_;
    layout(key);
    Vec2 size = extent_;
    // Leave the cache describing what is drawn.
    if (had) {
        layout(saved);
    } else {
        laidOut_ = false;
    }
    return size;
}

}  // namespace engine
