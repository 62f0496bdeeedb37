/*
 * Collects frame statistics, averages them, and shows them in a panel, logs them, or both.
 * afterUpdate() handles the toggle key, takes the last finished frame into one average per output,
 * and renews the text or writes a log line when its period is over. render() turns the text into
 * quads only when it, the visibility or the display size has changed, and submits the kept list on
 * each visible frame.
 */
#include "engine/ui/stats_overlay.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/font.h"

#include <fmt/format.h>

#include <algorithm>

namespace engine {

namespace {

constexpr double kLogPeriod = 1.0;
constexpr double kPanelPeriod = 0.25;

// Puts a space wherever a multiple of three digits remains, so 1234567 becomes "1 234 567". The
// sign is added last and does not disturb the count.
std::string grouped(int n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

}  // namespace

std::vector<std::string> StatsOverlay::panelLines(const FrameStats& s) {
    auto phase = [&](FramePhase p) { return fmt::format("{} {:.2f}", framePhaseName(p), s.ms(p)); };
    // Before a frame has been timed frameMs can be 0, which shows as a rate of 0 instead of
    // dividing by it.
    const double fps = s.frameMs > 0 ? 1000.0 / s.frameMs : 0.0;
    return {
        fmt::format("frame {:.2f} ms ({:.0f} a second)", s.frameMs, fps),
        fmt::format("{} | {} | {}", phase(FramePhase::Physics), phase(FramePhase::Update),
                    phase(FramePhase::Navigation)),
        fmt::format("{} | {} | {}", phase(FramePhase::Animation), phase(FramePhase::Interface),
                    phase(FramePhase::Render)),
        fmt::format("draw calls {} (user interface {}) | triangles {}", s.drawCalls, s.overlayDrawCalls,
                    grouped(s.triangles)),
        fmt::format("agents {} | bodies {}", s.agents, s.bodies),
    };
}

void StatsOverlay::afterUpdate(World& world) {
    if (auto* input = world.service<InputService>(); input && input->getKeyDown(toggleKey)) {
        visible_ = !visible_;
        listStale_ = true;
    }
    const bool wanted = visible_ || logging_;
    // Timing is switched on only if it was off, and timingOurs_ remembers that. It is switched off
    // again only in that case, so timing enabled by other code keeps running.
    if (wanted && !world.frameTiming()) {
        world.setFrameTiming(true);
        timingOurs_ = true;
    } else if (!wanted && timingOurs_) {
        world.setFrameTiming(false);
        timingOurs_ = false;
    }
    if (!wanted) return;

    // The frame before this one is complete now.
    const int64_t frame = world.time().frameCount;
    // Takes a frame once even if this runs again under the same count. The first frame has no
    // finished one before it.
    if (lastFrameTaken_ != frame && frame > 1) {
        const FrameStats& last = world.lastFrameStats();
        if (logging_) logAverage_.add(last);
        if (visible_) panelAverage_.add(last);
        lastFrameTaken_ = frame;
    }
    const double now = world.time().unscaledTime;
    if (logging_) {
        // A negative nextLog_ means no period is running, so the first line comes one full period
        // from now.
        if (nextLog_ < 0) nextLog_ = now + kLogPeriod;
        // The tiny allowance lets a time that falls just short through rounding still count as
        // due.
        if (now + 1e-9 >= nextLog_ && logAverage_.frames() > 0) {
            Log::info("Frame statistics: {}", formatFrameStats(logAverage_.mean()));
            logAverage_.reset();
            // Counted from now rather than from the missed time, so a long stall gives one line
            // and not a burst.
            nextLog_ = now + kLogPeriod;
        }
    }
    if (visible_) {
        if (lines_.empty() || now + 1e-9 >= nextPanel_) {
            // Without new frames the old lines stay. If there are none yet, the last frame's
            // figures are used so the panel is not empty.
            if (panelAverage_.frames() > 0) {
                lines_ = panelLines(panelAverage_.mean());
                panelAverage_.reset();
            } else if (lines_.empty()) {
                lines_ = panelLines(world.lastFrameStats());
            }
            nextPanel_ = now + kPanelPeriod;
            listStale_ = true;
        }
    }
}

void StatsOverlay::rebuildList(World& world) {
    list_.clear();
    list_.order = 1 << 20;  // over every canvas
    Font* font = FontLibrary::instance().font(FontStyle::Regular);
    const Display& d = world.display();
    // Grows with both pixel density and the shorter side, and never goes below 1. At 96 dpi and
    // 1920 x 1080 it is 1.5, which makes the text 21 pixels.
    const float scale = std::max(1.0f, d.dpi / 96.0f) * std::max(1.0f, static_cast<float>(std::min(d.width, d.height)) / 720.0f);
    const int px = static_cast<int>(14.0f * scale + 0.5f);
    const float margin = 8.0f * scale, pad = 6.0f * scale;
    // Leaves the list empty and listStale_ set, so the next render() tries again.
    if (!font) return;
    const FontMetrics m = font->metrics(px);
    const float lineH = m.lineHeight();
    // The lines are measured first because the backing box has to be added before the glyphs that
    // lie on it.
    float widest = 0;
    for (const std::string& line : lines_) {
        float w = 0;
        for (uint32_t cp : decodeUtf8(line)) w += font->glyph(cp, px).advance;
        widest = std::max(widest, w);
    }
    const float top = static_cast<float>(d.height) - margin;
    const float boxH = lineH * static_cast<float>(lines_.size()) + 2 * pad;
    const Vec2 box[4] = {{margin, top - boxH}, {margin + widest + 2 * pad, top - boxH}, {margin + widest + 2 * pad, top},
                         {margin, top}};
    const Vec2 flat[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    list_.addQuad(nullptr, box, flat, Color{0.05f, 0.06f, 0.08f, 0.78f});
    // y grows upward, so the first baseline lies below the top edge by the padding and the ascent,
    // and later lines step down.
    float baseline = top - pad - m.ascent;
    for (const std::string& line : lines_) {
        float pen = margin + pad;
        for (uint32_t cp : decodeUtf8(line)) {
            Glyph g = font->glyph(cp, px);
            // A glyph without a page has nothing to draw but still moves the pen on.
            if (g.page) {
                const Vec2 c[4] = {{pen + g.x0, baseline + g.y0},
                                   {pen + g.x1, baseline + g.y0},
                                   {pen + g.x1, baseline + g.y1},
                                   {pen + g.x0, baseline + g.y1}};
                const Vec2 uv[4] = {g.uv0, {g.uv1.x, g.uv0.y}, g.uv1, {g.uv0.x, g.uv1.y}};
                list_.addQuad(g.page, c, uv, Color{0.92f, 0.95f, 0.9f, 1});
            }
            pen += g.advance;
        }
        baseline -= lineH;
    }
    // Remembered so that render() notices a resize, which changes both the scale and the position.
    listWidth_ = d.width;
    listHeight_ = d.height;
    listStale_ = false;
}

void StatsOverlay::render(World& world) {
    if (!visible_ || lines_.empty()) return;
    const Display& d = world.display();
    if (listStale_ || d.width != listWidth_ || d.height != listHeight_) rebuildList(world);
    // The list is passed by address and reused between rebuilds, so it has to stay a member rather
    // than a local.
    world.overlays().submit(&list_);
}

}  // namespace engine
