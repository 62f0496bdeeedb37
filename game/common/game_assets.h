#pragma once
// Content made in code once per run and shared by every scene: the synthesized sound clips and
// the generated surface textures. Scenes reach it through GameAssets::of(world).

#include "engine/audio/clip_library.h"
#include "engine/core/screen_draw.h"
#include "engine/core/service.h"
#include "game/common/sound_recipes.h"

#include <map>
#include <memory>
#include <string>

namespace engine {
class World;
}

namespace game {

class GameAssets : public engine::Service {
public:
    // The assets of this world, created on first use.
    static GameAssets& of(engine::World& world);

    // A synthesized clip by its clips:: name; null (with a warning) for unknown names.
    engine::AudioClipRef clip(std::string_view name);
    engine::ClipLibrary& clips();

    // Tiling surface textures by name: "asphalt", "grass", "brick", "wood", "concrete", "road",
    // "water". Unknown names give a plain white picture and a warning.
    engine::ImageRef texture(const std::string& name);

private:
    std::unique_ptr<engine::ClipLibrary> clips_;
    std::map<std::string, engine::ImageRef, std::less<>> textures_;
};

}  // namespace game
