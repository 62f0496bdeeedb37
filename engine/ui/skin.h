#pragma once
// The default look: colours and pictures drawn in code (rounded nine-slice panels, a disc, a
// check mark, a caret), shared by every canvas.

#include "engine/core/math.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

struct Skin {
    Color panel = Color::rgb8(24, 29, 38, 235);
    Color panelBorder = Color::rgb8(255, 255, 255, 28);
    Color button = Color::rgb8(52, 110, 214);
    Color buttonSecondary = Color::rgb8(62, 70, 86);
    Color text = Color::rgb8(240, 243, 248);
    Color textDim = Color::rgb8(160, 170, 186);
    Color textDark = Color::rgb8(28, 32, 40);
    Color track = Color::rgb8(14, 17, 23, 210);
    Color fill = Color::rgb8(64, 196, 120);
    Color accent = Color::rgb8(72, 140, 255);
    Color handle = Color::rgb8(250, 251, 253);
    Color positive = Color::rgb8(56, 170, 96);
    Color negative = Color::rgb8(206, 62, 62);

    Sprite roundedLarge;  // 18 px corners: panels, popups
    Sprite roundedSmall;  // 10 px corners: buttons, bars, fields
    Sprite disc;          // handles, stick, round buttons
    Sprite ring;          // stick base
    Sprite checkmark;
    Sprite caret;  // a small downward triangle
    float fontSize = 30;
};

const Skin& skin();

// A white rounded rectangle with soft edges, sliced so its corners keep their radius.
Sprite makeRoundedRect(int radius);
Sprite makeDisc(int diameter, float ringWidth = 0);

}  // namespace engine::ui
