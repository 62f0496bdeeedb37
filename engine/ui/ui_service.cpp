/*
 * Walks the enabled canvases to lay out widgets, route pointer input and fill draw lists. Each
 * walk yields flat item lists in drawing order; rendering reads them forwards and hit tests read
 * them backwards, so the topmost graphic wins. A frame begins with a layout pass, handles the
 * queued pointer events, then updates the hover; rendering later walks again to pick up what
 * changed in between. Within the event pass the lists are reused until a handler runs, since a
 * handler may move or destroy widgets.
 */
#include "engine/ui/ui_service.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_element.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// These kinds only place, draw or group. An object holding nothing else does not take a press, so
// it passes to the parent.
bool isPlainUiComponent(Component* c) {
    return dynamic_cast<UiElement*>(c) || dynamic_cast<Graphic*>(c) || dynamic_cast<CanvasGroup*>(c) ||
           dynamic_cast<Outline*>(c) || dynamic_cast<SafeArea*>(c);
}

// The object whose components hear about a press on `hit`.
SceneObject* handlerFor(SceneObject* hit) {
    // A press on a label inside a button climbs from the label to the button. The root canvas is
    // itself checked before the climb stops there.
    for (SceneObject* o = hit; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (!c->isDestroyed() && !isPlainUiComponent(c.get())) return o;
        }
        if (auto* canvas = o->getComponent<Canvas>(); canvas && canvas->isRootCanvas()) return nullptr;
    }
    return nullptr;
}

// Calls fn on each live, enabled component of the object. The layout is marked stale before the
// calls, because a handler that hit-tests must already see fresh positions.
template <class Fn>
void sendTo(SceneObject* o, bool& layoutValid, Fn&& fn) {
    if (!o || o->isDestroyed()) return;
    layoutValid = false;
    // Handlers may add or destroy components; walk a copy and skip the ones gone meanwhile.
    std::vector<std::pair<Component*, LifetimeToken>> list;
    for (const auto& c : o->components()) list.emplace_back(c.get(), c->lifetime());
    for (auto& [c, token] : list) {
        // The token comes first: c may point to freed memory once the component is gone, so it
        // must not be touched before that check.
        if (!token->alive || c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        fn(*c);
    }
}

// Passed by value down the tree, so a group affects its own branch and not its siblings.
struct VisitState {
    float alpha = 1;
    bool interactable = true;
    bool blocks = true;
};

// Visits parents before children and appends their graphics in that order, which makes later items
// lie on top. An inactive object ends its whole branch. Up to four graphics and four selectables
// per object are taken; further ones are ignored.
template <class ItemT>
void visit(SceneObject& o, const Canvas& canvas, VisitState st, const Rect* parentRect, bool refresh, float dt,
           std::vector<ItemT>& out) {
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    UiElement* element = nullptr;
    SafeArea* safe = nullptr;
    const Outline* outline = nullptr;
    Graphic* graphics[4];
    int graphicCount = 0;
    Selectable* selectables[4];
    int selectableCount = 0;
    // One pass over the components, cheapest and likeliest kinds first.
    for (const auto& up : o.components()) {
        Component* c = up.get();
        if (c->isDestroyed()) continue;
        if (auto* e = dynamic_cast<UiElement*>(c)) {
            if (!element) element = e;
        } else if (auto* g = dynamic_cast<Graphic*>(c)) {
            if (graphicCount < 4) graphics[graphicCount++] = g;
        } else if (auto* s = dynamic_cast<Selectable*>(c)) {
            if (selectableCount < 4) selectables[selectableCount++] = s;
        } else if (auto* ol = dynamic_cast<Outline*>(c)) {
            if (ol->enabled()) outline = ol;
        } else if (auto* cg = dynamic_cast<CanvasGroup*>(c)) {
            if (cg->enabled()) {
                // Nested groups multiply: 0.5 inside 0.5 gives 0.25. The component loop ends
                // before items are built, so a group also covers graphics on its own object,
                // whatever the component order.
                st.alpha *= mathf::clamp01(cg->alpha);
                st.interactable = st.interactable && cg->interactable;
                st.blocks = st.blocks && cg->blocksRaycasts;
            }
        } else if (auto* sa = dynamic_cast<SafeArea*>(c)) {
            if (sa->enabled()) safe = sa;
        }
    }
    // The canvas being walked is exempt, or a separately sorted one would return here and draw
    // nothing.
    if (element && &o != &canvas.object()) {
        // A nested canvas with its own sorting is drawn in its own turn.
        if (auto* nested = dynamic_cast<Canvas*>(element); nested && nested->overrideSorting && nested->enabled()) {
            return;
        }
    }
    // Must come before layoutUnder(), because it may change this element's anchors and size.
    if (safe) safe->apply(canvas);
    Rect rect;
    if (element) rect = element->layoutUnder(parentRect);
    for (int i = 0; i < selectableCount; ++i) {
        // The lock is updated on each walk so that input sees it; visuals advance only when
        // refresh is set, so layout and hit-test walks do not run their transitions.
        selectables[i]->setAllowedByGroups(st.interactable);
        if (refresh) selectables[i]->refreshVisual(dt);
    }
    if (element) {
        bool placed = false;
        Vec3 origin, ax, ay;
        for (int i = 0; i < graphicCount; ++i) {
            Graphic* g = graphics[i];
            if (!g->isActiveAndEnabled()) continue;
            if (!placed) {
                // Taken after layoutUnder() has written the local position, and computed once for
                // all graphics of the object. An object with no enabled graphic skips the work.
                origin = o.transformPoint({0, 0, 0});
                ax = o.transformVector({1, 0, 0});
                ay = o.transformVector({0, 1, 0});
                placed = true;
            }
            ItemT item;
            item.graphic = g;
            item.outline = outline;
            item.rect = rect;
            item.origin = {origin.x, origin.y};
            item.axisX = {ax.x, ax.y};
            item.axisY = {ay.x, ay.y};
            item.alpha = st.alpha;
            item.blocks = st.blocks;
            out.push_back(item);
        }
    }
    for (SceneObject* child : o.children()) {
        // An object without a UiElement breaks the chain: its children are laid out as if they had
        // no parent rectangle.
        visit(*child, canvas, st, element ? &rect : nullptr, refresh, dt, out);
    }
}

// Gathers one separately drawn canvas. It is fitted to the screen first, since the walk below
// depends on its scale and size.
template <class ItemT>
void collect(Canvas& canvas, const Display& display, bool refresh, float dt, std::vector<ItemT>& out) {
    canvas.fitToScreen(display.width, display.height);
    // A separately sorted nested canvas still fades and locks with the groups above it, and
    // sits in its parent's rectangle.
    VisitState st;
    for (SceneObject* p = canvas.object().parent(); p; p = p->parent()) {
        for (auto* g : p->getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            st.alpha *= mathf::clamp01(g->alpha);
            st.interactable = st.interactable && g->interactable;
            st.blocks = st.blocks && g->blocksRaycasts;
        }
    }
    Rect parentRect;
    const UiElement* parent = canvas.isRootCanvas() ? nullptr : canvas.parentElement();
    if (parent) parentRect = parent->rect();
    visit(canvas.object(), canvas, st, parent ? &parentRect : nullptr, refresh, dt, out);
}

// Whether a screen point lies in an item's rectangle (solving for its local coordinates).
template <class ItemT>
bool contains(const ItemT& it, Vec2 p) {
    // The determinant is the area spanned by the two axes; near zero the rectangle is flat on
    // screen and cannot be hit. With axes (2,0) and (0,2) and d (10,6), det is 4 and the local
    // point is (5,3).
    float det = it.axisX.x * it.axisY.y - it.axisX.y * it.axisY.x;
    if (std::fabs(det) < 1e-12f) return false;
    Vec2 d = p - it.origin;
    Vec2 local{(d.x * it.axisY.y - d.y * it.axisY.x) / det, (it.axisX.x * d.y - it.axisX.y * d.x) / det};
    return it.rect.contains(local);
}

}  // namespace

// ---------------------------------------------------------------- canvases

void UiService::addCanvas(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) != canvases_.end()) return;
    canvases_.push_back(&canvas);
    // The serial breaks ties between equal sort orders. A canvas that is removed and added again
    // gets a higher one, so it then draws over its equals.
    canvasOrder_[&canvas] = ++canvasSerial_;
    if (!world_) world_ = &canvas.world();
}

void UiService::removeCanvas(Canvas& canvas) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
    canvasOrder_.erase(&canvas);
}

std::vector<Canvas*> UiService::drawnCanvases() const {
    std::vector<Canvas*> roots;
    for (Canvas* c : canvases_) {
        if (!c->isDestroyed() && c->isActiveAndEnabled() && c->drawsSeparately()) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [this](Canvas* a, Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return canvasOrder_.at(a) < canvasOrder_.at(b);
    });
    return roots;
}

const std::vector<UiService::CanvasItems>& UiService::collectAll(bool refreshVisuals, float dt) {
    auto canvases = drawnCanvases();
    // The outer entries and their item buffers are kept between passes, so a steady screen needs
    // few allocations. The returned reference is overwritten by the next call.
    collected_.resize(canvases.size());
    for (size_t i = 0; i < canvases.size(); ++i) {
        collected_[i].canvas = canvases[i];
        collected_[i].items.clear();
        collect(*canvases[i], world_->display(), refreshVisuals, dt, collected_[i].items);
    }
    collectedValid_ = true;
    return collected_;
}

void UiService::updateLayout() {
    if (world_) collectAll(false, 0);
}

// ---------------------------------------------------------------- frame

void UiService::beginFrame(World& world) {
    world_ = &world;
    updateLayout();
    auto* input = world.service<InputService>();
    // Hit tests reuse the layout pass until a handler runs, only inside this pass.
    inEventPass_ = true;
    if (input) {
        // Copied: a handler may inject more input for the next frame.
        std::vector<PointerInput> events = input->pointerEvents();
        for (const auto& e : events) handle(e);
    }
    // Runs after the events, so the hover reflects whatever their handlers opened, closed or
    // moved.
    updateHover();
    inEventPass_ = false;
    // Game code may move widgets before the next pass, so the lists are not reused past this
    // point.
    collectedValid_ = false;
}

// Walks everything again with visuals refreshed, because updates since beginFrame() may have
// changed it. Unscaled time keeps transitions running while the game is paused.
void UiService::render(World& world) {
    world_ = &world;
    for (const CanvasItems& ci : collectAll(true, world.time().unscaledDeltaTime)) {
        ScreenDrawList& list = ci.canvas->drawList();
        list.clear();
        list.order = ci.canvas->sortOrder;
        for (const Item& it : ci.items) {
            UiDrawContext ctx;
            ctx.list = &list;
            ctx.rect = it.rect;
            ctx.origin = it.origin;
            ctx.axisX = it.axisX;
            ctx.axisY = it.axisY;
            // The square root of the area one local unit covers, a single scale even when the axes
            // differ: 4 by 1 gives 2. Text picks its glyph size from it.
            ctx.pixelScale = std::sqrt(std::fabs(it.axisX.x * it.axisY.y - it.axisX.y * it.axisY.x));
            ctx.multiply = Color{1, 1, 1, it.alpha};
            it.graphic->draw(ctx, it.outline);
        }
        if (!list.indices.empty()) world.overlays().submit(&list);
    }
    collectedValid_ = false;
}

// Presses, focus and hover refer to scene objects, so they are dropped with the scene. This can
// happen inside a handler, which is why handle() looks its pointer up again after sending.
void UiService::sceneUnloaded(World&) {
    pointers_.clear();
    selected_.reset();
    hovered_.reset();
}

// ---------------------------------------------------------------- pointers

void UiService::setSelected(SceneObject* object) {
    if (object == selected_.get()) return;
    selected_ = object ? object->ref() : Ref<SceneObject>();
}

bool UiService::isPointerPressingUi(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.overUi;
}

UiService::Hit UiService::hitTest(Vec2 screen) {
    if (!world_) return {};
    // A rebuild inside the event pass marks the lists valid again, so later events reuse them
    // until the next handler runs.
    const auto& all = inEventPass_ && collectedValid_ ? collected_ : collectAll(false, 0);
    // Topmost canvas first, and within it the last drawn item first. A graphic that takes no
    // raycasts, or whose group does not block, is passed over and the search goes on beneath it.
    for (auto cit = all.rbegin(); cit != all.rend(); ++cit) {
        for (auto it = cit->items.rbegin(); it != cit->items.rend(); ++it) {
            if (!it->graphic->raycastTarget || !it->blocks) continue;
            if (contains(*it, screen)) return {it->graphic, cit->canvas};
        }
    }
    return {};
}

SceneObject* UiService::raycast(Vec2 screen) {
    Hit h = hitTest(screen);
    return h.graphic ? &h.graphic->object() : nullptr;
}

void UiService::handle(const PointerInput& in) {
    auto makeEvent = [&](const Pointer& p, Vec2 delta, SceneObject* hit) {
        PointerEvent ev;
        ev.pointerId = in.id;
        ev.position = in.position;
        ev.delta = delta;
        ev.pressPosition = p.pressPosition;
        ev.pressCamera = p.camera;
        ev.pressObject = p.press;
        ev.hitObject = hit ? hit->ref() : Ref<SceneObject>();
        ev.dragging = p.dragging;
        ev.clickCount = p.clickCount;
        ev.useDragThreshold = p.useThreshold;
        return ev;
    };

    switch (in.phase) {
        case PointerPhase::Down: {
            // A second Down without an Up ends the old press first, so its target still gets its
            // pointer-up and, if dragging, its end of drag.
            if (pointers_.count(in.id)) handle({in.id, PointerPhase::Cancel, pointers_[in.id].position});
            Hit h = hitTest(in.position);
            SceneObject* hit = h.graphic ? &h.graphic->object() : nullptr;
            SceneObject* target = handlerFor(hit);
            Pointer p;
            p.position = p.pressPosition = in.position;
            p.press = target ? target->ref() : Ref<SceneObject>();
            if (h.canvas) p.camera = h.canvas->eventCamera;
            // Set by any graphic hit, even one with no handler, so a plain panel still counts as
            // pressing the UI.
            p.overUi = hit != nullptr;
            LastClick& last = lastClicks_[in.id];
            double now = world_ ? world_->time().unscaledTime : 0;
            // A press continues a series if it comes soon enough after the last completed click
            // and close to it. A negative time means there is none to continue.
            bool repeat = last.time >= 0 && now - last.time <= doubleClickTime &&
                          Vec2::distance(in.position, last.position) <= dragThreshold * 2;
            p.clickCount = repeat ? last.count + 1 : 1;
            // Pressing anything but a widget that can take focus drops the focus.
            Selectable* focusable = target ? target->getComponent<Selectable>() : nullptr;
            setSelected(focusable && focusable->isInteractable() ? target : nullptr);
            PointerEvent ev = makeEvent(p, {}, hit);
            // Stored before the handlers run, so isPointerPressingUi() already answers for this
            // press inside them.
            pointers_[in.id] = p;
            sendTo(target, collectedValid_, [&](Component& c) { c.onPointerDown(ev); });
            // A handler can clear useDragThreshold on the event to have dragging start with the
            // first movement. The entry is looked up again because the handler may have caused it
            // to be removed.
            if (auto it = pointers_.find(in.id); it != pointers_.end()) it->second.useThreshold = ev.useDragThreshold;
            break;
        }
        case PointerPhase::Move: {
            auto it = pointers_.find(in.id);
            // Moves without a press are ignored here; hovering is worked out separately in
            // updateHover().
            if (it == pointers_.end()) return;
            Vec2 delta = in.position - it->second.position;
            if (delta == Vec2{}) return;
            // Updated even while the threshold holds the drag back, so the first drag event
            // carries only the latest step. The full distance can be had from pressPosition.
            it->second.position = in.position;
            SceneObject* target = it->second.press.get();
            if (!target) return;
            bool begin = false;
            // Dense phone screens need a longer move for the same distance under the finger.
            float threshold = dragThreshold * std::max(1.0f, world_ ? world_->display().dpi / 160.0f : 1.0f);
            if (!it->second.dragging &&
                (!it->second.useThreshold || Vec2::distance(in.position, it->second.pressPosition) >= threshold)) {
                it->second.dragging = true;
                begin = true;
            }
            if (!it->second.dragging) return;
            // A copy, because handlers may change pointers_ and leave the iterator dangling.
            Pointer p = it->second;
            SceneObject* hit = raycast(in.position);
            PointerEvent ev = makeEvent(p, delta, hit);
            if (begin) sendTo(target, collectedValid_, [&](Component& c) { c.onBeginDrag(ev); });
            sendTo(target, collectedValid_, [&](Component& c) { c.onDrag(ev); });
            break;
        }
        case PointerPhase::Up:
        case PointerPhase::Cancel: {
            auto it = pointers_.find(in.id);
            if (it == pointers_.end()) return;
            Pointer p = it->second;
            // Removed before any handler runs, so inside them the pointer no longer counts as
            // pressing and a nested event for it cannot end the press twice.
            pointers_.erase(it);
            Vec2 delta = in.position - p.position;
            p.position = in.position;
            SceneObject* target = p.press.get();
            SceneObject* hit = raycast(in.position);
            PointerEvent ev = makeEvent(p, delta, hit);
            if (!target) return;
            sendTo(target, collectedValid_, [&](Component& c) { c.onPointerUp(ev); });
            // A click needs the release to land on the object that took the press; sliding off a
            // button cancels it. A Cancel never clicks. The order is up, click, end of drag.
            if (in.phase == PointerPhase::Up && handlerFor(hit) == target) {
                LastClick& last = lastClicks_[in.id];
                last.time = world_ ? world_->time().unscaledTime : 0;
                last.position = in.position;
                // Keeps the count given at press time, so the next quick press nearby becomes one
                // more: 1, then 2, then 3.
                last.count = p.clickCount;
                sendTo(target, collectedValid_, [&](Component& c) { c.onPointerClick(ev); });
            }
            if (p.dragging) sendTo(target, collectedValid_, [&](Component& c) { c.onEndDrag(ev); });
            break;
        }
    }
}

void UiService::updateHover() {
    auto* input = world_ ? world_->service<InputService>() : nullptr;
    SceneObject* now = nullptr;
    // Touch input and a locked cursor have no resting pointer, so now stays null and an earlier
    // hover is cleared below.
    if (input && !input->touchDevice() && !input->mouseAsTouch() && input->cursorState() != CursorState::Locked) {
        now = handlerFor(raycast(input->mousePosition()));
    }
    // Selectables hear about the hover only when the object under the cursor changes, not each
    // frame.
    if (now == hovered_.get()) return;
    if (SceneObject* old = hovered_.get()) {
        for (auto* s : old->getComponents<Selectable>()) s->setHovered(false);
    }
    hovered_ = now ? now->ref() : Ref<SceneObject>();
    if (now) {
        for (auto* s : now->getComponents<Selectable>()) s->setHovered(true);
    }
}

}  // namespace engine
