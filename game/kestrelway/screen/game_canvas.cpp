#include "game/kestrelway/screen/game_canvas.h"

#include "engine/anim/animation_player.h"
#include "game/common/clip_factory.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/hero_player_script.h"

namespace Kestrelway {

namespace {

// A bar with nothing to be full of shows empty rather than dividing by zero.
void fill(const engine::Ref<engine::UiImage>& bar, float value, float total) {
    if (bar) bar->setFillAmount(total > 0 ? value / total : 0.0f);
}

void setCameraEnabled(bool on) {
    if (CameraScript* look = CameraScript::Instance.get()) look->setEnabled(on);
}

}  // namespace

void GameCanvas::awake() { engine::setInstance(Instance, *this); }

void GameCanvas::UpdateHealth() {
    if (const HeroPlayerScript* hero = HeroPlayerScript::Instance.get()) fill(Image_Health, hero->Health, hero->TotalHealth);
}
void GameCanvas::UpdateStamina() {
    if (const HeroPlayerScript* hero = HeroPlayerScript::Instance.get())
        fill(Image_Stamina, hero->Stamina, hero->TotalStamina);
}
void GameCanvas::UpdateHungerUI() {
    if (const HeroPlayerScript* hero = HeroPlayerScript::Instance.get())
        fill(Image_Hungriness, hero->Fullness, hero->TotalFullness);
}
void GameCanvas::UpdateThirstUI() {
    if (const HeroPlayerScript* hero = HeroPlayerScript::Instance.get())
        fill(Image_Thirst, hero->Hydration, hero->TotalHydration);
}

void GameCanvas::Show_Blood_Effect() {
    if (!Image_Sprite_Blood) return;
    engine::SceneObject& blood = Image_Sprite_Blood->object();
    blood.setActive(true);
    if (auto* player = blood.getComponent<engine::AnimationPlayer>()) player->play(game::ClipFactory::kBloodEffect);
    startRoutine(HideEffect());
}

engine::Routine GameCanvas::HideEffect() {
    co_await engine::WaitSeconds{1.0f};
    if (Image_Sprite_Blood) Image_Sprite_Blood->object().setActive(false);
}

void GameCanvas::Show_GameOverPanel() {
    setCameraEnabled(false);
    isGameOver = true;
    startRoutine(WaitAndShowGameOver(4));
}

engine::Routine GameCanvas::WaitAndShowGameOver(int time) {
    if (auto* input = world().service<engine::InputService>()) input->setCursorState(engine::CursorState::Confined);
    setCameraEnabled(false);
    co_await engine::WaitSeconds{float(time)};
    world().time().timeScale = 0;
    if (Panel_GameUI) Panel_GameUI->setActive(false);
    if (Panel_GameOver) Panel_GameOver->setActive(true);
}

}  // namespace Kestrelway
