/*
 * Holds the one shared options object, built with defaults on first call.
 */
#include "game/common/launch_options.h"

namespace game {

LaunchOptions& launchOptions() {
    static LaunchOptions options;
    return options;
}

}  // namespace game
