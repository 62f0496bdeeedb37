#pragma once
// The application's frame loop on a window (or headless): events, F11 fullscreen, F12
// screenshots, pausing while minimised, pacing to the target frame rate, and a clean exit.

#include <filesystem>
#include <functional>

union SDL_Event;

namespace engine {

class World;
class Window;

struct FrameLoopOptions {
    int frames = -1;  // stop after this many frames; -1 runs until the world or the window quits
    std::filesystem::path screenshotOnExit;  // written from the last frame before returning
    std::filesystem::path dataDir;           // where F12 screenshots go
    // Every SDL event, after the loop's own handling (the input service listens here).
    std::function<void(const SDL_Event&)> onEvent;
    // Called before each frame (for example to drain platform queues); may be empty.
    std::function<void()> beforeFrame;
    // Steps of exactly 1 / target frame rate without pacing, also with a window, so captures
    // and scripted runs land on the same frame every time.
    bool fixedStep = false;
    // With fixedStep: the length of each step in seconds instead (0: 1 / target frame rate), so a
    // capture can reach a late moment of the game in few frames.
    float stepSeconds = 0;
};

// Runs frames until done; returns the process exit code (0, or 1 when the exit screenshot
// failed). `window` null runs headless with fixed steps of 1 / target frame rate, no sleeping.
int runFrameLoop(World& world, Window* window, const FrameLoopOptions& options = {});

}  // namespace engine
