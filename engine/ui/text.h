#pragma once
// Text in UTF-8 (Latin, Cyrillic and whatever else the DejaVu faces hold), laid out in its
// rectangle with alignment and word wrapping.

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_element.h"

#include <string>
#include <vector>

namespace engine {

// clang-format off
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
// clang-format on

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 32;  // local units per em
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;       // break lines at spaces to fit the width; lines may overflow the height
    float lineSpacing = 1;  // multiple of the face's line height

    // Labels let touches through to the button or panel they sit on.
    Text() { raycastTarget = false; }

    void populate(const UiDrawContext& ctx) override;

    // The unwrapped text's size in local units.
    Vec2 preferredSize();
    // Lines of the latest layout (after a draw or preferredSize).
    int lineCount() const { return lineCount_; }

private:
    struct Placed {
        Vec2 min, max, uv0, uv1;
        ImageRef page;
    };
    struct Key {
        std::string text;
        float fontSize = 0, lineSpacing = 0;
        Rect rect;
        int pixelSize = 0;
        bool bold = false, wrap = false;
        TextAnchor alignment = TextAnchor::UpperLeft;
        // Everything but the text, which is compared on its own so it need not be copied.
        bool sameSettings(const Key& o) const {
            return fontSize == o.fontSize && lineSpacing == o.lineSpacing && rect.x == o.rect.x &&
                   rect.y == o.rect.y && rect.width == o.rect.width && rect.height == o.rect.height &&
                   pixelSize == o.pixelSize && bold == o.bold && wrap == o.wrap && alignment == o.alignment;
        }
    };
    void layout(const Key& key);

    Key key_;
    bool laidOut_ = false;
    std::vector<Placed> placed_;
    Vec2 extent_;
    int lineCount_ = 0;
};

}  // namespace engine
