/*
 * Gathers the cost figures of several frames and turns them into a mean and one printable line.
 * Figures are summed field by field as frames arrive, and the division waits until the mean is
 * asked for, so asking changes nothing and more frames may follow. The formatter walks the phases
 * in enum order and takes each label from the name switch.
 */
#include "engine/core/frame_stats.h"

#include <fmt/format.h>

#include <cmath>

namespace engine {

const char* framePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Physics:
            return "physics";
        case FramePhase::Update:
            return "update";
        case FramePhase::Navigation:
            return "navigation";
        case FramePhase::Animation:
            return "animation";
        case FramePhase::Interface:
            return "user interface";
        case FramePhase::Render:
            return "render";
        // Count is the number of phases rather than a phase; it shares the fallback with Other.
        case FramePhase::Other:
        case FramePhase::Count:
            break;
    }
    return "other";
}

void FrameStatsAverage::add(const FrameStats& f) {
    sum_.frameMs += f.frameMs;
    for (size_t i = 0; i < sum_.phaseMs.size(); ++i) sum_.phaseMs[i] += f.phaseMs[i];
    sum_.drawCalls += f.drawCalls;
    sum_.overlayDrawCalls += f.overlayDrawCalls;
    sum_.triangles += f.triangles;
    sum_.agents += f.agents;
    sum_.bodies += f.bodies;
    ++frames_;
}

FrameStats FrameStatsAverage::mean() const {
    FrameStats m;
    // Before the first add the answer is all zeros, not a division by zero.
    if (frames_ == 0) return m;
    const double n = frames_;
    // Rounds to nearest instead of truncating: 5 draw calls over 2 frames are 2.5 and give 3.
    auto avg = [n](int total) { return static_cast<int>(std::lround(static_cast<double>(total) / n)); };
    m.frameMs = sum_.frameMs / n;
    for (size_t i = 0; i < m.phaseMs.size(); ++i) m.phaseMs[i] = sum_.phaseMs[i] / n;
    m.drawCalls = avg(sum_.drawCalls);
    m.overlayDrawCalls = avg(sum_.overlayDrawCalls);
    m.triangles = avg(sum_.triangles);
    m.agents = avg(sum_.agents);
    m.bodies = avg(sum_.bodies);
    return m;
}

std::string formatFrameStats(const FrameStats& s) {
    std::string out = fmt::format("frame ms: {:.2f}", s.frameMs);
    for (int i = 0; i < kFramePhaseCount; ++i) {
        out += fmt::format(" | {} {:.2f}", framePhaseName(static_cast<FramePhase>(i)), s.phaseMs[static_cast<size_t>(i)]);
    }
    out += fmt::format(" | draw calls: {} (user interface {}) | triangles: {} | agents: {} | bodies: {}", s.drawCalls,
                       s.overlayDrawCalls, s.triangles, s.agents, s.bodies);
    return out;
}

}  // namespace engine
