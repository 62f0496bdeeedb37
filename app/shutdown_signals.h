#pragma once
// SIGTERM, SIGHUP and SIGINT end the game cleanly: the handler only raises a flag, and the main loop
// notices it before the next frame, saves and returns. Nothing else is safe inside a handler. A
// second signal a few seconds later, while that is still under way, ends the process at once.

namespace kestrelrun {

void installShutdownSignals();
// The signal that asked for the shutdown, or 0.
int shutdownSignal();
// "SIGTERM" and the like.
const char* signalName(int signal);

}  // namespace kestrelrun
