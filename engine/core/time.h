#pragma once
// Game time. `deltaTime` is the frame's scaled duration, except inside a physics step where it
// is the step duration, so code that integrates over deltaTime works in either place.

#include <cstdint>

namespace engine {

struct Time {
    float deltaTime = 0;               // scaled; the step duration during physics steps
    float unscaledDeltaTime = 0;       // real seconds of this frame
    float fixedDeltaTime = 0.02f;      // physics step duration
    double time = 0;                   // scaled seconds since the world started (the step's time in steps)
    double unscaledTime = 0;           // real seconds since the world started
    double fixedTime = 0;              // time of the latest physics step
    float timeScale = 1;               // 0 stops game time, timed waits, timers and physics steps
    float maximumDeltaTime = 0.3333f;  // a long hitch still advances at most this much game time
    int maxStepsPerFrame = 8;          // physics steps per frame cap
    int64_t frameCount = 0;            // frames begun
    int64_t renderedFrameCount = 0;    // frames the renderer drew
    int targetFrameRate = 60;          // -1: as fast as the platform goes
    bool inFixedStep = false;
    float frameDeltaTime = 0;  // the scaled frame delta, also inside steps
};

}  // namespace engine
