/*
 * Connects services that already exist in the world, so both functions have to run after the
 * game's services are installed. Each looks its service up and copes with its absence, as in a run
 * without a renderer.
 */
#include "app/engine_setup.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/nav/navigation_service.h"
#include "engine/render/camera.h"
#include "engine/render/render_service.h"
#include "engine/ui/stats_overlay.h"
#include "game/common/stored_keys.h"

#include <algorithm>
#include <optional>

namespace kestrelrun {

void installEngineExtras(engine::World& world, bool logStatsEverySecond) {
    auto& stats = world.addService<engine::StatsOverlay>();
    stats.setLogging(logStatsEverySecond);
    if (auto* nav = world.service<engine::NavigationService>()) {
        // The camera is looked up on each call, not captured, so the centre follows a change of
        // main camera and no pointer to an old one is kept.
        nav->setDetailCentreSource([]() -> std::optional<engine::Vec3> {
            if (engine::Camera* camera = engine::Camera::main()) return camera->object().position();
            return std::nullopt;
        });
    }
}

bool applyQualityAtStart(engine::World& world, const std::optional<std::string>& chosen) {
    auto* render = world.service<engine::RenderService>();
    // With no renderer there is no level to set, so this succeeds only when no level was asked
    // for.
    if (!render) return !chosen;
    const std::vector<std::string> names = render->qualityNames();
    const char* why = "default";
    if (chosen) {
        const auto it = std::find(names.begin(), names.end(), *chosen);
        if (it == names.end()) return false;
        render->setQualityLevel(int(it - names.begin()), true);
        // -1 stands for nothing stored: the call is skipped and the renderer keeps its own level.
        why = "from the command line";
    } else if (const int stored = world.settings().getInt(game::keys::kQuality, -1); stored != -1) {
        // Out of range (an edited or damaged file) is clamped, with the renderer's warning.
        render->setQualityLevel(stored, true);
        why = "stored";
    }
    engine::Log::info("Quality level: {} ({})", render->quality().name, why);
    return true;
}

}  // namespace kestrelrun
