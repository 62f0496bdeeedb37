/*
 * Keeps money and experience in the settings store, with playerValues as a copy that
 * UpdatePlayerValues reads back. Spend and Get change the store through add first, then tell the
 * canvas and the sounds, both of which may be absent. awake registers the instance and fills the
 * copy before start sets up the cursor, begins the day and rebuilds the placed objects.
 */
#include "game/kestrelway/advanced_game_manager.h"

#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "game/common/launch_options.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"

#include <limits>

namespace Kestrelway {

// The launch choice is tested before the display: keyboard wins even on a touch device, and touch
// wins even on a desktop.
ControllerType AdvancedGameManager::ControllerTypeFor(engine::World& world) {
    const game::LaunchOptions& launch = game::launchOptions();
    if (launch.controls == game::ControlsChoice::Keyboard) return ControllerType::PC;
    if (launch.controls == game::ControlsChoice::Touch || world.display().touchDevice) return ControllerType::Mobile;
    return ControllerType::PC;
}

ControllerType AdvancedGameManager::CurrentControllerType(engine::World& world) {
    if (AdvancedGameManager* manager = Instance.get()) return manager->controllerType;
    return ControllerTypeFor(world);
}

void AdvancedGameManager::awake() {
    engine::setInstance(Instance, *this);
    playerValues = PlayerValues{};
    UpdatePlayerValues();
    // A switched-off need drains nothing, whatever speed the scene gave it.
    if (!ThirstActive) ThirstSpeed = 0;
    if (!HungrinessActive) HungerSpeed = 0;
}

void AdvancedGameManager::start() {
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (canvas && canvas->Crosshair) canvas->Crosshair->setActive(true);
    if (auto* input = world().service<engine::InputService>()) {
        input->setCursorState(controllerType == ControllerType::PC ? engine::CursorState::Locked
                                                                   : engine::CursorState::Confined);
    }
    DailyStart();
    // An empty function tests false here; calling it unset would throw.
    if (LoadBuiltObjects) LoadBuiltObjects();
    world().time().targetFrameRate = 60;
}

void AdvancedGameManager::DailyStart() {
    if (CameraMain) CameraMain->setActive(true);
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (canvas && canvas->image_Blinking) {
        engine::SceneObject& blink = canvas->image_Blinking->object();
        blink.setActive(true);
        if (auto* player = blink.getComponent<engine::AnimationPlayer>()) player->play();
    }
    if (FirstPersonController* walk = FirstPersonController::Instance.get()) walk->setEnabled(true);
    if (CameraScript* look = CameraScript::Instance.get()) look->setEnabled(true);
}

// A missing key reads as its starting amount but is not written, so it is first stored by add.
// Health keeps its last value while no hero is registered.
void AdvancedGameManager::UpdatePlayerValues() {
    const engine::SettingsStore& store = world().settings();
    playerValues.Experience = store.getInt(kExperienceKey, StartingExpAmount);
    playerValues.Money = store.getInt(kMoneyKey, StartingMoneyAmount);
    playerValues.Name = store.getString(kProfileNameKey, "");
    if (const HeroPlayerScript* hero = HeroPlayerScript::Instance.get()) playerValues.Health = hero->Health;
}

// An empty name passes. Twenty-four two-byte letters take 48 bytes but count as 24, so they pass
// too.
bool AdvancedGameManager::IsValidProfileName(const std::string& name) {
    size_t count = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return false;
        // Count characters, not bytes: continuation bytes of UTF-8 belong to the one before.
        if ((c >> 6) != 0x2) ++count;
        // C1 control characters, U+0080..U+009F, are C2 80..C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return false;
        }
    }
    return count <= kProfileNameLimit;
}

bool AdvancedGameManager::Set_ProfileName(const std::string& Name) {
    if (!IsValidProfileName(Name)) {
        engine::Log::warning("Profile name refused: at most {} printable characters", kProfileNameLimit);
        return false;
    }
    engine::SettingsStore& store = world().settings();
    store.setString(kProfileNameKey, Name);
    store.flush();
    UpdatePlayerValues();
    return true;
}

// The sum is taken in 64 bits so it cannot overflow before it is checked: 2147483600 plus 100 is
// stored as 2147483647. The missing value stands in for a balance not stored yet, so with 1000 as
// the start, spending 200 stores 800. The result returned is the held value, not the raw sum.
int32_t AdvancedGameManager::add(const char* key, int32_t missing, int64_t delta) {
    engine::SettingsStore& store = world().settings();
    int64_t sum = int64_t(store.getInt(key, missing)) + delta;
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (sum > hi || sum < lo) {
        engine::Log::warning("{} would leave the 32-bit range ({}); it is held at the limit", key, sum);
        sum = sum > hi ? hi : lo;
    }
    store.setInt(key, int32_t(sum));
    store.flush();
    return int32_t(sum);
}

void AdvancedGameManager::Spend(int32_t price) {
    // Widened before it is negated, because the lowest 32-bit price has no 32-bit negative.
    add(kMoneyKey, StartingMoneyAmount, -int64_t(price));
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (canvas) canvas->UpdateStatus();
    if (AudioManager* sounds = AudioManager::Instance.get()) sounds->Play_audioClip_Coin();
    // The pop-up shows the price negated; the one price that has no negative shows as the largest gain.
    if (canvas) canvas->Show_SpendGet(price == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -price);
}

// The store is written before UpdateStatus is called, so a canvas that reads it then finds the new
// amount. Whatever is not Money is booked as experience, which shows no pop-up.
void AdvancedGameManager::Get(CollactableType type, int32_t amount) {
    GameCanvas* canvas = GameCanvas::Instance.get();
    AudioManager* sounds = AudioManager::Instance.get();
    if (type == CollactableType::Money) {
        add(kMoneyKey, StartingMoneyAmount, amount);
        if (sounds) sounds->Play_audioClip_Coin();
        if (canvas) canvas->UpdateStatus();
        if (canvas) canvas->Show_SpendGet(amount);
    } else {
        add(kExperienceKey, StartingExpAmount, amount);
        if (sounds) sounds->Play_audioClip_Mana();
        if (canvas) canvas->UpdateStatus();
    }
}

}  // namespace Kestrelway
