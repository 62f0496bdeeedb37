#include "app/shutdown_signals.h"

#include <csignal>
#include <initializer_list>

#ifndef _WIN32
#include <signal.h>
#include <time.h>
#endif

namespace kestrelrun {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_firstSecond = 0;

#ifndef _WIN32
std::sig_atomic_t monotonicSecond() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // safe inside a handler
    return static_cast<std::sig_atomic_t>(now.tv_sec);
}
#else
std::sig_atomic_t monotonicSecond() { return 0; }
#endif

extern "C" void onShutdownSignal(int signal) {
    if (g_signal != 0) {
        // Asked again a while later: whoever sent it means it. The same signal arriving twice at
        // once (a terminal's Ctrl-C reaching a wrapper and the game) still gets the clean exit.
        if (monotonicSecond() - g_firstSecond >= 2) {
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }
        return;
    }
    g_firstSecond = monotonicSecond();
    g_signal = signal;
}

}  // namespace

void installShutdownSignals() {
#ifndef _WIN32
    struct sigaction action = {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
#else
    for (int signal : {SIGTERM, SIGINT}) std::signal(signal, onShutdownSignal);
#endif
}

int shutdownSignal() { return g_signal; }

const char* signalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
#ifdef SIGHUP
        case SIGHUP:
            return "SIGHUP";
#endif
        default:
            return "a signal";
    }
}

}  // namespace kestrelrun
