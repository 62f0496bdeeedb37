#pragma once
// What the player asked for on the command line that scenes care about. Set once by the
// executable before the first scene loads; tests set it to exercise both paths.

namespace game {

enum class ControlsChoice { Auto, Touch, Keyboard };

struct LaunchOptions {
    // The campaign drives itself (attract screen, end-to-end checks).
    bool demo = false;
    ControlsChoice controls = ControlsChoice::Auto;
};

LaunchOptions& launchOptions();

}  // namespace game
