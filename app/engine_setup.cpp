#include "app/engine_setup.h"

#include "engine/core/world.h"
#include "engine/nav/navigation_service.h"
#include "engine/render/camera.h"
#include "engine/ui/stats_overlay.h"

#include <optional>

namespace kestrelrun {

void installEngineExtras(engine::World& world, bool logStatsEverySecond) {
    auto& stats = world.addService<engine::StatsOverlay>();
    stats.setLogging(logStatsEverySecond);
    if (auto* nav = world.service<engine::NavigationService>()) {
        nav->setDetailCentreSource([]() -> std::optional<engine::Vec3> {
            if (engine::Camera* camera = engine::Camera::main()) return camera->object().position();
            return std::nullopt;
        });
    }
}

}  // namespace kestrelrun
