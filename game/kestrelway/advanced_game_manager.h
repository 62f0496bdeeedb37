#pragma once
// Town life's game manager: the wallet (money and experience in the stored settings, shared with
// the campaign), a snapshot of it with the profile name and the hero's health, the control
// scheme, whether hunger and thirst run and how fast, what the player is doing right now, the
// key bindings, and the start of the player's day.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/input/key_code.h"
#include "game/kestrelway/hero/kestrelway_types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class World;
}

namespace Kestrelway {

enum class CollactableType : int32_t { Money = 0, Experience = 1 };

struct PlayerValues {
    float Health = 0;
    int32_t Money = 0;
    int32_t Experience = 0;
    std::string Name;
};

inline constexpr const char* kMoneyKey = "Money";
inline constexpr const char* kExperienceKey = "Experience";
inline constexpr const char* kProfileNameKey = "ProfileName";
inline constexpr size_t kProfileNameLimit = 24;

class AdvancedGameManager : public engine::Component {
public:
    static inline engine::Ref<AdvancedGameManager> Instance;

    // A touch device, or `--controls touch`, plays with the on-screen controls; `--controls
    // keyboard` and every other desktop with keyboard and mouse. The campaign decides the same way.
    static ControllerType ControllerTypeFor(engine::World& world);
    // The manager's scheme, or the launch choice while there is no manager.
    static ControllerType CurrentControllerType(engine::World& world);

    void awake() override;
    void start() override;

    void UpdatePlayerValues();
    // Refuses (and logs) a name that is too long or holds control characters; keeps the old one.
    bool Set_ProfileName(const std::string& Name);
    void Spend(int32_t price);
    void Get(CollactableType type, int32_t amount);
    void DailyStart();

    // Whether a name may be stored: at most 24 characters, none of them a control character.
    static bool IsValidProfileName(const std::string& name);

    engine::Ref<engine::SceneObject> CameraMain;
    PlayerValues playerValues;
    ControllerType controllerType = ControllerType::PC;
    bool HungrinessActive = false;
    bool ThirstActive = false;
    float HungerSpeed = 1;  // fullness lost per hunger tick
    float ThirstSpeed = 2;  // hydration lost per thirst tick
    Mode CurrentMode = Mode::Free;
    int32_t StartingMoneyAmount = 1000;
    int32_t StartingExpAmount = 1;
    engine::KeyCode InteractingKey = engine::KeyCode::E;
    engine::KeyCode RepairingKey = engine::KeyCode::R;
    engine::KeyCode GrabbingKey = engine::KeyCode::G;

    // Rebuilds the stored placed objects on the first frame; the placement keeper fills it in.
    static inline std::function<void()> LoadBuiltObjects;

private:
    // stored + delta, held within 32 bits.
    int32_t add(const char* key, int32_t missing, int64_t delta);
};

}  // namespace Kestrelway
