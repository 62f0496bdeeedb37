#include "game/kestrelway/town/water_script.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/renderers.h"

namespace Kestrelway {

void WaterScript::start() {
    if (auto* r = object().getComponent<engine::MeshRenderer>()) {
        // Its own copy: other surfaces sharing the material keep still.
        waterMaterial = r->material();
    } else {
        engine::Log::warning("WaterScript on \"{}\": no renderer to scroll", object().name);
    }
}

void WaterScript::update() {
    offset.x += speed * world().time().deltaTime;
    if (waterMaterial) waterMaterial->setTextureOffset("_MainTex", offset);
}

}  // namespace Kestrelway
