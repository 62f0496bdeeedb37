/*
 * Makes sounds and textures on first request and keeps them in a service of the world, so later
 * requests by the same name share one result.
 */
#include "game/common/game_assets.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/textures.h"
#include "game/common/surface_textures.h"

namespace game {

GameAssets& GameAssets::of(engine::World& world) {
    if (auto* existing = world.service<GameAssets>()) return *existing;
    return world.addService<GameAssets>();
}

// The library is built once and not replaced afterwards, so the returned reference stays good as
// long as this service lives.
engine::ClipLibrary& GameAssets::clips() {
    if (!clips_) clips_ = std::make_unique<engine::ClipLibrary>(makeSoundLibrary());
    return *clips_;
}

engine::AudioClipRef GameAssets::clip(std::string_view name) { return clips().get(name); }

engine::ImageRef GameAssets::texture(const std::string& name) {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    namespace tx = surfaces;
    engine::ImageRef made;
    if (name == "asphalt") made = tx::asphalt();
    else if (name == "grass") made = tx::grass();
    else if (name == "brick") made = tx::brick();
    else if (name == "wood") made = tx::wood();
    else if (name == "concrete") made = tx::concrete();
    else if (name == "road") made = tx::road();
    else if (name == "water") made = tx::water();
    else {
        engine::Log::warning("No texture named {}; using plain white", name);
        made = engine::textures::white();
    }
    // The white fallback is stored under the unknown name too, so the warning is logged once for
    // each such name and not on every request.
    textures_.emplace(name, made);
    return made;
}

}  // namespace game
