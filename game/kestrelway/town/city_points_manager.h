#pragma once
// The town's points: where townspeople appear, where they wander to, and the house doors they
// walk into at night. Points that have been destroyed are skipped.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <optional>
#include <vector>

namespace Kestrelway {

class CityPointsManager : public engine::Component {
public:
    static inline engine::Ref<CityPointsManager> Instance;

    std::vector<engine::Ref<engine::SceneObject>> SpawnPoints;
    std::vector<engine::Ref<engine::SceneObject>> TargetPoints;
    std::vector<engine::Ref<engine::SceneObject>> Doors;

    void awake() override;

    // A spawn point's position with x and z each moved up to 1.5 either way; none without points.
    std::optional<engine::Vec3> GetRandomSpawnPoint() const;
    engine::SceneObject* GetRandomTargetPoint() const;
    engine::SceneObject* GetRandomDoor() const;
};

}  // namespace Kestrelway
