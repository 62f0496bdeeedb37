#pragma once
// The user interface's service: lays the canvases out for the screen, routes pointers to the
// widgets under them and fills one draw list per canvas for the renderer.
//
// Pointers (from the InputService) are handled at the start of the frame, before any
// component's update: a press goes to the topmost graphic that catches pointers, and from
// there to the nearest object at or above it that carries something other than plain layout
// and drawing components (UiElement, Canvas, graphics, CanvasGroup, Outline, SafeArea): a
// button's label passes its press to the button. That object's components get onPointerDown,
// then onBeginDrag / onDrag once the pointer moved past the drag threshold, onPointerUp, and
// onPointerClick when released over the same object; drags end with onEndDrag. Each pointer
// is followed on its own, so several fingers work at once.

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/service.h"
#include "engine/ui/ui_element.h"

#include <map>
#include <vector>

namespace engine {

class Canvas;
class Component;
class Graphic;
class Outline;
class SceneObject;
class World;
struct PointerInput;

class UiService : public Service {
public:
    static constexpr int kOrder = 50;  // before the renderer draws the lists

    int order() const override { return kOrder; }
    FramePhase phase() const override { return FramePhase::Interface; }
    void beginFrame(World& world) override;
    void render(World& world) override;
    void sceneUnloaded(World& world) override;

    // ---- Focus: the selected widget (keyboard focus, highlighted state).
    SceneObject* selected() const { return selected_.get(); }
    void setSelected(SceneObject* object);
    void clearSelected() { setSelected(nullptr); }

    // ---- Pointers
    // Pixels a press moves before it becomes a drag (scaled up on screens above 160 dpi).
    float dragThreshold = 10;
    float doubleClickTime = 0.3f;  // seconds (real time) for clickCount 2
    // The object of the topmost graphic that catches pointers at that screen point, or null.
    SceneObject* raycast(Vec2 screen);
    bool isPointerOverUi(Vec2 screen) { return raycast(screen) != nullptr; }
    // A press of this pointer landed on a widget and is still held (gameplay ignores it).
    bool isPointerPressingUi(int pointerId) const;

    // Lays every canvas out for the current screen now (also done each frame).
    void updateLayout();

    // Canvases register themselves.
    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);
    // Canvases with their own draw list in drawing order (lowest sort order first).
    std::vector<Canvas*> drawnCanvases() const;

private:
    struct Pointer {
        Vec2 position;
        Vec2 pressPosition;
        Ref<SceneObject> press;
        Ref<Component> camera;
        bool overUi = false;
        bool dragging = false;
        bool useThreshold = true;
        int clickCount = 0;
    };
    struct LastClick {
        double time = -1;
        Vec2 position;
        int count = 0;
    };
    struct Hit {
        Graphic* graphic = nullptr;
        Canvas* canvas = nullptr;
    };
    // One graphic of a layout pass, placed on the screen.
    struct Item {
        Graphic* graphic = nullptr;
        const Outline* outline = nullptr;
        Rect rect;
        Vec2 origin, axisX, axisY;
        float alpha = 1;
        bool blocks = true;
    };
    struct CanvasItems {
        Canvas* canvas = nullptr;
        std::vector<Item> items;
    };

    // Lays out every drawn canvas and lists its graphics in drawing order.
    const std::vector<CanvasItems>& collectAll(bool refreshVisuals, float dt);
    Hit hitTest(Vec2 screen);
    void handle(const PointerInput& input);
    void updateHover();
    // Valid until a handler runs (it may change anything) or the frame moves on.
    std::vector<CanvasItems> collected_;
    bool collectedValid_ = false;
    bool inEventPass_ = false;

    World* world_ = nullptr;
    std::vector<Canvas*> canvases_;
    uint64_t canvasSerial_ = 0;
    std::map<Canvas*, uint64_t> canvasOrder_;
    std::map<int, Pointer> pointers_;
    std::map<int, LastClick> lastClicks_;
    Ref<SceneObject> selected_;
    Ref<SceneObject> hovered_;
};

}  // namespace engine
