#pragma once
// TrueType faces and their glyph atlases. Glyphs are baked on first use at the pixel size they
// are drawn at (so text stays sharp at any screen scale) into shared atlas pictures.

#include "engine/core/math.h"
#include "engine/core/screen_draw.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

enum class FontStyle { Regular, Bold };

struct Glyph {
    // The glyph picture's box relative to the pen on the baseline, in pixels, y up.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Vec2 uv0, uv1;  // bottom-left and top-right in `page`
    float advance = 0;
    ImageRef page;  // none for blank glyphs (spaces)
};

struct FontMetrics {
    float ascent = 0;   // above the baseline, pixels
    float descent = 0;  // below the baseline, pixels (positive)
    float lineGap = 0;
    float lineHeight() const { return ascent + descent + lineGap; }
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    FontMetrics metrics(int pixelSize) const;
    // Codepoints the face lacks draw as its missing-glyph box.
    Glyph glyph(uint32_t codepoint, int pixelSize);
    float kerning(uint32_t left, uint32_t right, int pixelSize) const;
    bool hasGlyph(uint32_t codepoint) const;
    size_t pageCount() const;

private:
    friend class FontLibrary;
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class FontLibrary {
public:
    static FontLibrary& instance();

    // Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf; changing it drops loaded faces.
    void setFontDirectory(std::filesystem::path dir);
    const std::filesystem::path& fontDirectory() const { return dir_; }
    // Null when the file cannot be read or parsed (logged once until the folder changes).
    Font* font(FontStyle style);

private:
    FontLibrary();
    std::filesystem::path dir_;
    std::unique_ptr<Font> fonts_[2];
    bool tried_[2] = {false, false};
};

// UTF-8 to codepoints; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view text);

}  // namespace engine
