/*
 * Builds the town with a simple first-person walker, a shop card and a large map, and handles the
 * walker's input. BuildTownWithStandInWalker creates the shared state first, since the shop hooks,
 * the walker and the capture preset all refer to it. After that, update turns and moves the
 * walker, and passes the E key on to speak.
 */
#include "game/kestrelway/town/stand_in_walker.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/day_night_manager.h"
#include "game/kestrelway/town/minimap.h"
#include "game/kestrelway/town/npc_manager.h"
#include "game/kestrelway/town/seller_script.h"
#include "game/kestrelway/town/weather_manager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Kestrelway {

namespace {

// The walker and the preset hold plain pointers to `town` in here, so this has to live as long as
// they do.
struct WalkerState {
    LivingTown town;
    engine::Ref<engine::SceneObject> shopCard;
    engine::Ref<engine::SceneObject> largeMap;
    bool mapLarge = false;
};

// Keeps the state alive after the build function returns. A later build replaces it, and the
// earlier hooks then find their weak pointers empty and do nothing.
std::shared_ptr<WalkerState> g_state;

// Applies the capture settings in its first update and then switches itself off. A negative hour
// leaves the clock alone.
class CapturePreset : public engine::Component {
public:
    LivingTown* town = nullptr;
    float hour = -1;
    bool rain = false;

    void update() override {
        if (town && hour >= 0) SettleTownAt(*town, hour * 3600.0f);
        if (town && rain && town->weather) {
            town->weather->weatherChangeInterval = 1e6f;
            if (auto* fx = town->weather->rainParticleSystem.get()) {
                fx->play();
                fx->simulate(1.0f, 1.0f);  // already falling
            }
        }
        // Staying enabled would settle the town at the same hour again on each frame.
        setEnabled(false);
    }
};

}  // namespace

// Picks the nearest active townsperson in front of the walker, and tries the seller only when
// nobody qualifies.
void StandInWalker::speak() {
    if (!town) return;
    engine::SceneObject& self = object();
    const engine::Vec3 at = self.position();
    const engine::Vec3 ahead = self.forward();
    CivilianController* best = nullptr;
    // Starts as the longest reach, 3 units, and shrinks to the distance of the best candidate so
    // far.
    float bestDistance = 3.0f;
    for (CivilianController* c : town->townsfolk) {
        if (!c->object().activeInHierarchy()) continue;
        engine::Vec3 to = c->object().position() - at;
        to.y = 0;
        const float d = to.length();
        // A dot product above 0.5 means within 60 degrees of straight ahead: someone 45 degrees to
        // the side gives 0.71 and passes, at 75 degrees 0.26 and fails.
        if (d < bestDistance && engine::Vec3::dot(to.normalized(), ahead) > 0.5f) {
            best = c;
            bestDistance = d;
        }
    }
    if (best) {
        best->SpeakwithHero();
        return;
    }
    // Measured from the counter's front, not from the seller, and without asking which way the
    // walker faces.
    if (town->seller && engine::Vec3::distance(town->shopCounterFront, at) < 3.5f) town->seller->Talk();
}

void StandInWalker::update() {
    auto* input = world().service<engine::InputService>();
    if (!input) return;
    const float dt = world().time().deltaTime;
    engine::SceneObject& self = object();
    float yaw = self.eulerAngles().y;
    if (input->getKey(engine::KeyCode::LeftArrow)) yaw -= turnSpeed * dt;
    if (input->getKey(engine::KeyCode::RightArrow)) yaw += turnSpeed * dt;
    if (input->getMouseButton(1)) {
        const engine::Vec2 d = input->mouseDelta();
        yaw += d.x * 0.15f;
        pitch = std::clamp(pitch - d.y * 0.15f, -60.0f, 60.0f);
    }
    // The body takes only the yaw and the eye only the pitch, so looking up or down does not tilt
    // the direction of walking.
    self.setRotation(engine::Quat::euler(0, yaw, 0));
    if (engine::SceneObject* eye = self.childCount() ? self.child(0) : nullptr) eye->setLocalRotation(engine::Quat::euler(pitch, 0, 0));

    engine::Vec3 move{};
    if (input->getKey(engine::KeyCode::W) || input->getKey(engine::KeyCode::UpArrow)) move += self.forward();
    if (input->getKey(engine::KeyCode::S) || input->getKey(engine::KeyCode::DownArrow)) move -= self.forward();
    if (input->getKey(engine::KeyCode::D)) move += self.right();
    if (input->getKey(engine::KeyCode::A)) move -= self.right();
    move.y = 0;
    // Normalizing keeps a diagonal walk at the same speed as a straight one: at speed 4 and a 0.02
    // second frame the step is 0.08 either way. The length test skips the case of no keys, or of
    // opposite keys cancelling out.
    if (move.lengthSquared() > 0) self.setPosition(self.position() + move.normalized() * speed * dt);

    if (input->getKeyUp(engine::KeyCode::E)) speak();
    if (input->getKeyDown(engine::KeyCode::M) && g_state && town && town->minimap) {
        g_state->mapLarge = !g_state->mapLarge;
        if (auto* big = g_state->largeMap.get()) {
            big->setActive(g_state->mapLarge);
            // Passing null gives the map back to its usual frame.
            town->minimap->ShowIn(g_state->mapLarge ? big->getComponent<engine::UiElement>() : nullptr);
        }
    }
    if (input->getKeyDown(engine::KeyCode::Escape)) {
        // An open shop card takes the key first, so leaving for the menu then needs a second
        // press.
        if (auto* card = g_state ? g_state->shopCard.get() : nullptr; card && card->activeSelf()) {
            card->setActive(false);
        } else {
            world().scenes().loadScene("MainMenu");
        }
    }
}

void BuildTownWithStandInWalker(engine::World& world) {
    world.time().timeScale = 1;
    auto state = std::make_shared<WalkerState>();
    g_state = state;

    LivingTownOptions options;
    options.pointAtShop = true;
    // A strong pointer in the hooks could keep the state alive after g_state has let it go.
    std::weak_ptr<WalkerState> weak = state;
    options.hooks.showSellerShop = [weak] {
        if (auto s = weak.lock(); s && s->shopCard) s->shopCard->setActive(true);
    };
    options.hooks.sellerShopIsOpen = [weak] {
        auto s = weak.lock();
        return s && s->shopCard && s->shopCard->activeSelf();
    };
    options.hooks.hideSellerShop = [weak] {
        if (auto s = weak.lock(); s && s->shopCard) s->shopCard->setActive(false);
    };
    // The hooks have to be filled in before this call. They may run before the card exists, which
    // is why they test shopCard first.
    state->town = BuildLivingTown(world, options);

    // The walker on Front Street, in front of the plot.
    engine::SceneObject& walker = world.createObject("Stand-in Hero");
    walker.setTag("Player");
    walker.setPosition({0, 0.12f, 16});
    walker.setRotation(engine::Quat::euler(0, 0, 0));
    // Must stay the walker's first child, because update applies the pitch to child 0.
    engine::SceneObject& eye = world.createObject("Main Camera", &walker);
    eye.setTag("MainCamera");
    eye.setLocalPosition({0, 1.65f, 0});
    auto& cam = eye.addComponent<engine::Camera>();
    cam.fieldOfView = 62;
    cam.farClipPlane = 900;
    eye.addComponent<engine::AudioListener>();
    // A body the townsfolk's and the seller's talk zones notice leaving.
    walker.addComponent<engine::SphereCollider>(0.4f).setCenter({0, 0.9f, 0});
    // Kinematic, because update sets the position itself and forces or gravity must not move the
    // body.
    walker.addComponent<engine::Rigidbody>(70.0f).setKinematic(true);
    auto& w = walker.addComponent<StandInWalker>();
    w.town = &state->town;

    // A stand-in for the seller's shop panel, and the large map.
    engine::Canvas& canvas = engine::ui::createCanvas(world, "StandInCanvas", 8);
    engine::UiImage& card = engine::ui::createPanel(canvas.object(), "Panel_SellerShop", {720, 300});
    card.color = engine::Color{0.05f, 0.06f, 0.09f, 0.88f};
    engine::Text& title = engine::ui::createText(card.object(), "Title", "GRETA'S SHOP", {660, 70}, 48);
    title.bold = true;
    engine::ui::place(*title.object().getComponent<engine::UiElement>(), {0.5f, 1}, {0, -24});
    engine::Text& line = engine::ui::createText(card.object(), "Line", "The shelves are being stocked. Press Esc to close.",
                                                {660, 90}, 28);
    line.color = engine::ui::skin().textDim;
    engine::ui::place(*line.object().getComponent<engine::UiElement>(), {0.5f, 0}, {0, 40});
    card.object().setActive(false);
    state->shopCard = card.object().ref();
    engine::UiElement& big = engine::ui::createElement(canvas.object(), "LargeMap", {900, 900});
    engine::ui::place(big, {0.5f, 0.5f}, {0, 0});
    // Hidden to match mapLarge being false, so the first press of M opens it.
    big.object().setActive(false);
    state->largeMap = big.object().ref();

    // Captures: a time of day, rain, and where to stand. The clock and the weather make their
    // own start on the first frame, so the preset is applied right after it.
    auto& preset = walker.addComponent<CapturePreset>();
    preset.town = &state->town;
    if (const char* hour = std::getenv("KR_TOWN_HOUR")) preset.hour = std::strtof(hour, nullptr);
    // Only the first character is looked at: "1" turns the rain on, "true" does not.
    if (const char* rain = std::getenv("KR_TOWN_RAIN")) preset.rain = rain[0] == '1';
    if (const char* view = std::getenv("KR_TOWN_VIEW")) {
        float x = 0, z = 16, yaw = 0, pitch = 0;
        // Two numbers are enough: "12,30" stands the walker at x 12, z 30 with yaw and pitch 0.
        // With fewer, the start position set above is kept.
        if (std::sscanf(view, "%f,%f,%f,%f", &x, &z, &yaw, &pitch) >= 2) {
            walker.setPosition({x, 0.12f, z});
            walker.setRotation(engine::Quat::euler(0, yaw, 0));
            // update rewrites the eye's rotation from this field, so setting the eye alone would
            // be lost on the next frame.
            w.pitch = pitch;
            eye.setLocalRotation(engine::Quat::euler(pitch, 0, 0));
        }
    }
}

}  // namespace Kestrelway
