#pragma once
// The frame statistics on screen and in the log, for players and testers on any machine: F3
// shows or hides a panel in the top-left corner (frame time and the time of each phase, draw
// calls, triangles, agents, bodies); logging writes the same figures once a second of real
// time, averaged over that second, as one line holding "draw calls: N" and "frame ms: X".
// Either one switches the world's phase timing on. Real time, not game time: a paused game
// still shows what its frames cost.

#include "engine/core/frame_stats.h"
#include "engine/core/screen_draw.h"
#include "engine/core/service.h"
#include "engine/input/key_code.h"

#include <string>
#include <vector>

namespace engine {

class StatsOverlay : public Service {
public:
    // After the user interface has filled its lists, before the renderer draws them.
    int order() const override { return 60; }
    void afterUpdate(World& world) override;
    void render(World& world) override;

    KeyCode toggleKey = KeyCode::F3;

    void setVisible(bool visible) { visible_ = visible; }
    bool visible() const { return visible_; }
    void setLogging(bool logging) { logging_ = logging; }
    bool logging() const { return logging_; }

    // The panel's lines as last refreshed (four times a second while visible).
    const std::vector<std::string>& lines() const { return lines_; }
    const ScreenDrawList& drawList() const { return list_; }

    static std::vector<std::string> panelLines(const FrameStats& stats);

private:
    void rebuildList(World& world);

    bool visible_ = false;
    bool logging_ = false;
    bool timingOurs_ = false;
    int64_t lastFrameTaken_ = -1;
    FrameStatsAverage logAverage_;
    FrameStatsAverage panelAverage_;
    double nextLog_ = -1;
    double nextPanel_ = -1;
    std::vector<std::string> lines_;
    ScreenDrawList list_;
    bool listStale_ = true;
    int listWidth_ = 0, listHeight_ = 0;
};

}  // namespace engine
