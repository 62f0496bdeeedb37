#pragma once
// The desktop window with its OpenGL ES 3.0 context, made by SDL2. The input service receives
// SDL's events through pollEvents; nothing else needs SDL's headers.

#include "engine/core/screen_draw.h"

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowOptions {
    std::string title = "Kestrel Run";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;  // borderless desktop fullscreen
    bool vsync = true;
    bool hidden = false;      // offscreen rendering (tests, benchmarks, screenshots)
    bool resizable = true;
};

class Window {
public:
    // Null (after logging why) when SDL has no video or no GL ES 3.0 context can be made.
    static std::unique_ptr<Window> create(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!fullscreen_); }
    bool minimized() const { return minimized_; }
    bool hasFocus() const { return focused_; }
    bool vsync() const { return vsync_; }
    void setVsync(bool on);
    // The user closed the window (or the system asked the program to quit).
    bool closeRequested() const { return closeRequested_; }
    // Set when the size changed since the last poll.
    bool resized() const { return resized_; }

    // Handles window events (size, minimise, focus, close) and passes every event on.
    void pollEvents(const std::function<void(const SDL_Event&)>& handler = {});
    void swap();
    // What was drawn into the window's buffer can still be read after swap(): true for the
    // offscreen driver, whose buffer is a plain surface that is never shown. Windows on screen
    // hand their buffer to the display and may get it back wiped.
    bool keepsBufferThroughSwap() const { return keepsBuffer_; }
    void makeCurrent();
    // Width, height and hasWindow for the world.
    void updateDisplay(Display& display) const;

    SDL_Window* sdlWindow() const { return window_; }
    const std::string& glVersion() const { return glVersion_; }
    const std::string& glRenderer() const { return glRenderer_; }

private:
    Window() = default;
    void refreshSize();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool fullscreen_ = false;
    bool minimized_ = false;
    bool focused_ = true;
    bool vsync_ = true;
    bool closeRequested_ = false;
    bool resized_ = false;
    bool keepsBuffer_ = false;
    std::string glVersion_;
    std::string glRenderer_;
};

}  // namespace engine
