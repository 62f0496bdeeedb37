/*
 * Opens an SDL window with an OpenGL ES 3.0 context and mirrors its size, focus, minimized and
 * close state into plain members. Creation starts video, then makes the window, then the context,
 * and only then queries GL; a failure at any of these steps logs and returns null. Afterwards
 * event polling keeps the state current, and the display update copies the latest pixel size out.
 */
#include "engine/render/window.h"

#include "engine/core/log.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <string_view>

namespace engine {

namespace {
// SDL's video subsystem and the GL library stay loaded once started: unloading and reloading
// the GL driver for every window costs time and leaves the driver's own allocations behind.
bool g_videoStarted = false;

// The flag is set only after both steps succeed, so a later call retries from the start after a
// failure. When the GL library fails to load, the subsystem start is undone to keep SDL's count
// balanced.
bool acquireVideo() {
    if (g_videoStarted) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error("Window: SDL video could not start: {}", SDL_GetError());
        return false;
    }
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        Log::error("Window: no GL library: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_videoStarted = true;
    return true;
}
void releaseVideo() {}
}  // namespace

std::unique_ptr<Window> Window::create(const WindowOptions& options) {
    if (!acquireVideo()) return nullptr;
    std::unique_ptr<Window> w(new Window());
    // SDL reads these attributes while creating the window and context, so they must be set before
    // either exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    // With high DPI allowed, the drawable can have more pixels than the requested window size,
    // which is why the size is read back later.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Each side falls back on its own: a request of 0 x 600 opens 1280 x 600.
    int width = options.width > 0 ? options.width : 1280;
    int height = options.height > 0 ? options.height : 720;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (!w->window_) {
        Log::error("Window: could not create the window: {}", SDL_GetError());
        releaseVideo();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        Log::error("Window: no OpenGL ES 3.0 context: {}", SDL_GetError());
        SDL_DestroyWindow(w->window_);
        // The destructor still runs when w goes out of scope here; clearing the pointer stops it
        // from destroying the window twice.
        w->window_ = nullptr;
        releaseVideo();
        return nullptr;
    }
    // The GL string queries and the swap interval below act on the current context, so this comes
    // first.
    SDL_GL_MakeCurrent(w->window_, w->context_);
    const char* driver = SDL_GetCurrentVideoDriver();
    w->keepsBuffer_ = driver && std::string_view(driver) == "offscreen";
    auto str = [](GLenum e) {
        // glGetString can return null, which std::string must not be built from.
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    w->glVersion_ = str(GL_VERSION);
    w->glRenderer_ = str(GL_RENDERER);
    w->fullscreen_ = options.fullscreen;
    w->setVsync(options.vsync);
    w->refreshSize();
    Log::info("Window: {}x{} on {} ({})", w->width_, w->height_, w->glRenderer_, w->glVersion_);
    return w;
}

// The context goes before the window it was made for. Either may be null when creation stopped
// halfway.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(window_);
        releaseVideo();
    }
}

void Window::refreshSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Falls back to the window's own size when the drawable reports nothing usable.
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
    if (w != width_ || h != height_) resized_ = true;
    // A floor of 1 keeps later divisions by the size, such as an aspect ratio, defined.
    width_ = std::max(w, 1);
    height_ = std::max(h, 1);
}

void Window::setFullscreen(bool on) {
    // On failure the old flag and size stay, so they still describe the actual window.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::warning("Window: fullscreen switch failed: {}", SDL_GetError());
        return;
    }
    fullscreen_ = on;
    refreshSize();
}

void Window::setVsync(bool on) {
    // Adaptive vsync first where the driver has it, then plain.
    if (on) {
        // Interval -1 asks for adaptive vsync; 1 is tried only if that is refused. If both are,
        // vsync_ ends up false.
        vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
        SDL_GL_SetSwapInterval(0);
        vsync_ = false;
    }
}

void Window::pollEvents(const std::function<void(const SDL_Event&)>& handler) {
    // A resize is reported only until the next poll, so code reacting to it must look in between.
    resized_ = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) closeRequested_ = true;
        // The queue is shared by all windows of the process; events for other windows must not
        // change this one's state.
        if (e.type == SDL_WINDOWEVENT && SDL_GetWindowFromID(e.window.windowID) == window_) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                // SDL can send both events for one resize. The second refresh finds the same size
                // and leaves resized_ set.
                case SDL_WINDOWEVENT_RESIZED: refreshSize(); break;
                case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    minimized_ = false;
                    refreshSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
                case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
                default: break;
            }
        }
        // Runs after the state update, so the handler sees the new size and flags. It receives
        // every event, including those of other windows.
        if (handler) handler(e);
    }
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::makeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void Window::updateDisplay(Display& display) const {
    display.width = width_;
    display.height = height_;
    display.hasWindow = true;
    float ddpi = 0;
    int index = SDL_GetWindowDisplayIndex(window_);
    // The DPI already in display is kept unless SDL reports a positive value.
    if (index >= 0 && SDL_GetDisplayDPI(index, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) display.dpi = ddpi;
}

}  // namespace engine
