#pragma once
// Town life's screen controller: the survival bars, the blood flash and the game-over sequence.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {
class UiImage;
}

namespace Kestrelway {

class GameCanvas : public engine::Component {
public:
    static inline engine::Ref<GameCanvas> Instance;

    void awake() override;

    void UpdateHealth();
    void UpdateStamina();
    void UpdateHungerUI();
    void UpdateThirstUI();
    void Show_Blood_Effect();
    engine::Routine HideEffect();
    void Show_GameOverPanel();
    engine::Routine WaitAndShowGameOver(int time);

    bool IsGameOver() const { return isGameOver; }

    engine::Ref<engine::UiImage> Image_Health;
    engine::Ref<engine::UiImage> Image_Stamina;
    engine::Ref<engine::UiImage> Image_Hungriness;
    engine::Ref<engine::UiImage> Image_Thirst;
    engine::Ref<engine::UiImage> Image_Sprite_Blood;
    engine::Ref<engine::SceneObject> Panel_GameUI;
    engine::Ref<engine::SceneObject> Panel_GameOver;
    engine::Ref<engine::SceneObject> Crosshair;

private:
    bool isGameOver = false;
};

}  // namespace Kestrelway
