/*
 * Holds the town's lists of places and hands out a random member of one, or nothing when no point
 * in it is left.
 */
#include "game/kestrelway/town/city_points_manager.h"

#include "engine/core/random.h"
#include "engine/core/single_instance.h"

namespace Kestrelway {

namespace {

engine::SceneObject* pick(const std::vector<engine::Ref<engine::SceneObject>>& points) {
    if (points.empty()) return nullptr;
    // The integer range leaves out its upper bound, so the index stays below size().
    engine::SceneObject* p = points[static_cast<size_t>(engine::Random::range(0, static_cast<int>(points.size())))].get();
    if (p) return p;
    // A point that has gone: fall back on the first one still there.
    for (const auto& r : points) {
        // The first remaining point takes over the share of each one that has gone.
        if (r) return r.get();
    }
    return nullptr;
}

}  // namespace

void CityPointsManager::awake() { engine::setInstance(Instance, *this); }

std::optional<engine::Vec3> CityPointsManager::GetRandomSpawnPoint() const {
    engine::SceneObject* p = pick(SpawnPoints);
    if (!p) return std::nullopt;
    engine::Vec3 at = p->position();
    // Spreads out people who draw the same point; the height is kept.
    at.x += engine::Random::range(-1.5f, 1.5f);
    at.z += engine::Random::range(-1.5f, 1.5f);
    return at;
}

engine::SceneObject* CityPointsManager::GetRandomTargetPoint() const { return pick(TargetPoints); }
engine::SceneObject* CityPointsManager::GetRandomDoor() const { return pick(Doors); }

}  // namespace Kestrelway
