#pragma once
// The hero as the town sees it: the object tagged "Player". Found once and kept; while there is
// none, the search is repeated at most once a second so a town without a hero costs nothing.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Kestrelway {

inline constexpr const char* kPlayerTag = "Player";

class HeroLookup {
public:
    engine::SceneObject* find(engine::World& world);

private:
    engine::Ref<engine::SceneObject> hero_;
    double nextSearch_ = -1;
};

}  // namespace Kestrelway
