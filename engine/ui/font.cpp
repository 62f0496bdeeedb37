/*
 * Bakes TrueType glyphs into atlas pages on demand and decodes the text that asks for them.
 * FontLibrary opens a face at the first request for its style and keeps it until the folder
 * changes. Font::glyph looks in the face's cache first; on a miss, Impl::place reserves room on a
 * page and the glyph's coverage is written there. Pages and cached glyphs belong to one face and
 * are emptied together. Nothing here locks, so calls that bake or load must not run at the same
 * time.
 */
#include "engine/ui/font.h"

#include "engine/core/log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unordered_map>

namespace engine {

namespace {

// Two pages side by side, each with the renderer's border, fit across its 2048-texel overlay
// atlas, so the regular and the bold face share it with the rest of the interface.
constexpr int kPageSize = 1016;
// Empty texels between glyphs and along the page edge, so that filtering at a glyph's border does
// not pick up its neighbour.
constexpr int kPadding = 2;
// Beyond this many pages a face starts over; text drawn at ever new sizes cannot eat memory.
constexpr size_t kMaxPages = 6;
// Sizes are clamped to this before they enter the cache key, which leaves 16 bits for them.
constexpr int kMaxPixelSize = 400;

}  // namespace

struct Font::Impl {
    // stb_truetype keeps a pointer into these bytes, so they must stay alive and unmoved for as
    // long as `info` is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    std::string name;

    // Glyphs stand left to right on shelves. The next one goes at (shelfX, shelfY), and
    // shelfHeight is the tallest on the current shelf, which decides where the next shelf starts.
    struct Page {
        std::shared_ptr<Image> image;
        int shelfX = kPadding;
        int shelfY = kPadding;
        int shelfHeight = 0;
    };
    std::vector<Page> pages;
    std::unordered_map<uint64_t, Glyph> glyphs;

    // Maps the em square, not ascent to descent, to `px` pixels.
    float scale(int px) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px)); }

    // Room for a w x h picture, at (x, y) of a page; makes a new page when the last is full.
    Page* place(int w, int h, int& x, int& y) {
        // Refused before any page is touched: the largest picture that fits an empty page is 1012
        // x 1012, which is 1016 less the padding on both sides.
        if (w + 2 * kPadding > kPageSize || h + 2 * kPadding > kPageSize) return nullptr;
        if (!pages.empty()) {
            Page& p = pages.back();
            // At shelfX 1000 a glyph 20 wide would need 1022 texels, so the shelf is closed and
            // the next one starts below its tallest glyph.
            if (p.shelfX + w + kPadding > kPageSize) {
                p.shelfY += p.shelfHeight + kPadding;
                p.shelfX = kPadding;
                p.shelfHeight = 0;
            }
            if (p.shelfY + h + kPadding <= kPageSize) {
                x = p.shelfX;
                y = p.shelfY;
                p.shelfX += w + kPadding;
                p.shelfHeight = std::max(p.shelfHeight, h);
                return &p;
            }
        }
        if (pages.size() >= kMaxPages) {
            // The glyphs must go with the pages: entries left behind would still refer to the
            // dropped pictures.
            Log::info("Font {}: glyph atlas full, baking again from scratch", name);
            pages.clear();
            glyphs.clear();
        }
        Page np;
        // White with zero alpha. Baking writes alpha alone, so the colour channels stay white over
        // the whole page.
        np.image = std::make_shared<Image>(name + " glyphs " + std::to_string(pages.size()), kPageSize, kPageSize,
                                           Color{1, 1, 1, 0});
        pages.push_back(std::move(np));
        Page& p = pages.back();
        x = p.shelfX;
        y = p.shelfY;
        p.shelfX += w + kPadding;
        p.shelfHeight = h;
        // Points into `pages`, so it is good only until the next call that adds or clears pages.
        return &p;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

// stb_truetype reports descent as a negative number in font units; it is negated here to fit
// FontMetrics.
FontMetrics Font::metrics(int px) const {
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    float s = impl_->scale(std::max(1, px));
    return {a * s, -d * s, g * s};
}

// Index 0 is the face's missing-glyph entry.
bool Font::hasGlyph(uint32_t codepoint) const {
    return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

size_t Font::pageCount() const { return impl_->pages.size(); }

float Font::kerning(uint32_t left, uint32_t right, int px) const {
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right))) *
           impl_->scale(std::max(1, px));
}

Glyph Font::glyph(uint32_t codepoint, int px) {
    px = std::clamp(px, 1, kMaxPixelSize);
    // Codepoint above, size in the low 16 bits: 65 at 32 px gives 65 * 65536 + 32 = 4259872.
    uint64_t key = (static_cast<uint64_t>(codepoint) << 16) | static_cast<uint64_t>(px);
    Impl& m = *impl_;
    if (auto it = m.glyphs.find(key); it != m.glyphs.end()) return it->second;

    int index = stbtt_FindGlyphIndex(&m.info, static_cast<int>(codepoint));
    float s = m.scale(px);
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&m.info, index, &advance, &lsb);
    Glyph g;
    g.advance = advance * s;
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetGlyphBitmapBox(&m.info, index, s, s, &ix0, &iy0, &ix1, &iy1);
    int w = ix1 - ix0, h = iy1 - iy0;
    // Spaces have no outline and skip the atlas; they keep just their advance and an empty page.
    if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&m.info, index)) {
        int x = 0, y = 0;
        if (Impl::Page* page = m.place(w, h, x, y)) {
            std::vector<unsigned char> bitmap(static_cast<size_t>(w) * static_cast<size_t>(h));
            stbtt_MakeGlyphBitmap(&m.info, bitmap.data(), w, h, w, s, s, index);
            Image& img = *page->image;
            // The bitmap runs top-down, our pictures bottom-up.
            for (int row = 0; row < h; ++row) {
                // With h = 10, bitmap row 0 lands on y + 9 and row 9 on y.
                int iy = y + (h - 1 - row);
                for (int col = 0; col < w; ++col) {
                    size_t o = (static_cast<size_t>(iy) * kPageSize + static_cast<size_t>(x + col)) * 4;
                    img.rgba[o + 3] =
                        bitmap[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)];
                }
            }
            img.version++;
            // stb_truetype's box has y down from the baseline, so the vertical edges swap and
            // change sign: iy0 = -20, iy1 = 5 becomes y0 = -5, y1 = 20.
            g.x0 = static_cast<float>(ix0);
            g.x1 = static_cast<float>(ix1);
            g.y0 = static_cast<float>(-iy1);
            g.y1 = static_cast<float>(-iy0);
            g.uv0 = {static_cast<float>(x) / kPageSize, static_cast<float>(y) / kPageSize};
            g.uv1 = {static_cast<float>(x + w) / kPageSize, static_cast<float>(y + h) / kPageSize};
            g.page = page->image;
        }
    }
    // Stored after place(), which may have emptied the map. Glyphs without a picture are stored
    // too, so they are not measured again.
    m.glyphs[key] = g;
    return g;
}

// ---------------------------------------------------------------- FontLibrary

FontLibrary::FontLibrary() : dir_("/usr/share/fonts/truetype/dejavu") {}

FontLibrary& FontLibrary::instance() {
    static FontLibrary library;
    return library;
}

// Destroys the loaded faces, so pointers obtained from font() before this call must not be used
// afterwards.
void FontLibrary::setFontDirectory(std::filesystem::path dir) {
    dir_ = std::move(dir);
    for (int i = 0; i < 2; ++i) {
        fonts_[i].reset();
        tried_[i] = false;
    }
}

Font* FontLibrary::font(FontStyle style) {
    int i = style == FontStyle::Bold ? 1 : 0;
    if (fonts_[i] || tried_[i]) return fonts_[i].get();
    // Set before loading, so a failed attempt is not repeated, or logged again, at each request.
    tried_[i] = true;
    std::filesystem::path path = dir_ / (i == 1 ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        Log::error("Font file {} cannot be read; text is not drawn", path.string());
        return nullptr;
    }
    auto impl = std::make_unique<Font::Impl>();
    auto size = static_cast<std::streamoff>(in.tellg());
    in.seekg(0);
    // The file was opened at its end, so tellg gave its size. A failed tellg is -1 and ends up as
    // empty data, which is rejected below without being parsed.
    impl->data.resize(size > 0 ? static_cast<size_t>(size) : 0);
    if (!impl->data.empty()) in.read(reinterpret_cast<char*>(impl->data.data()), size);
    impl->name = path.stem().string();
    int offset = impl->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
        Log::error("Font file {} is not a TrueType font; text is not drawn", path.string());
        return nullptr;
    }
    fonts_[i].reset(new Font(std::move(impl)));
    return fonts_[i].get();
}

// ---------------------------------------------------------------- UTF-8

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0x41 is 1, 0xC3 is 2, 0xE2 is 3, 0xF0 is 4. A
        // stray continuation byte gives 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1fu) : len == 3 ? (b & 0x0fu) : (b & 0x07u);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xc0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 =
            // 0xE9.
            cp = (cp << 6) | (c & 0x3fu);
        }
        // Overlong forms, surrogates and values past Unicode are malformed too.
        static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(0xfffd);
            // Steps over one byte, not `len`, so a good character right after a broken lead byte
            // is still read. C0 80 thus yields two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

}  // namespace engine
