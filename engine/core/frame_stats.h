#pragma once
// What one frame cost: the time of each phase of World::step and the counts the services
// report (draw calls, triangles, agents, bodies). The world measures phases only while
// timing is switched on (World::setFrameTiming), so ordinary runs pay nothing for it.

#include <array>
#include <string>

namespace engine {

// Each service's hooks count toward one phase; "update" is the rest of the frame: the game's
// components (fixed, per-frame and late updates, routines, timers), creation and destruction.
enum class FramePhase : int { Physics = 0, Update, Navigation, Animation, Interface, Render, Other, Count };

inline constexpr int kFramePhaseCount = static_cast<int>(FramePhase::Count);

const char* framePhaseName(FramePhase phase);

struct FrameStats {
    double frameMs = 0;
    std::array<double, kFramePhaseCount> phaseMs{};
    int drawCalls = 0;
    int overlayDrawCalls = 0;  // of drawCalls, the screen overlay's (user interface, pictures)
    int triangles = 0;
    int agents = 0;
    int bodies = 0;

    double& ms(FramePhase p) { return phaseMs[static_cast<size_t>(p)]; }
    double ms(FramePhase p) const { return phaseMs[static_cast<size_t>(p)]; }
};

// Sums the figures of several frames and gives their mean.
class FrameStatsAverage {
public:
    void add(const FrameStats& frame);
    int frames() const { return frames_; }
    FrameStats mean() const;
    void reset() { *this = {}; }

private:
    FrameStats sum_;
    int frames_ = 0;
};

// One line: "frame ms: 4.21 | physics 0.80 | update 1.10 | navigation 0.30 | animation 0.20 |
// user interface 0.40 | render 1.30 | other 0.11 | draw calls: 42 (user interface 3) |
// triangles: 51230 | agents: 12 | bodies: 30".
std::string formatFrameStats(const FrameStats& stats);

}  // namespace engine
