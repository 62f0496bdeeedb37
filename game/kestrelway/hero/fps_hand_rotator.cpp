/*
 * Current_HandType is the state the rest hangs on: Switch_Hand() sets it and shows the matching
 * tool, and AnimateHand() reads it to decide which motion and sound an interaction gets. An unset
 * tool is skipped without an error, so a rig may lack some of them.
 */
#include "game/kestrelway/hero/fps_hand_rotator.h"

#include "engine/anim/animation_player.h"
#include "engine/core/single_instance.h"
#include "game/kestrelway/hero/audio_manager.h"

namespace Kestrelway {

namespace {

void show(const engine::Ref<engine::SceneObject>& tool, bool shown) {
    if (tool) tool->setActive(shown);
}

// Plays the tool's work motion unless it is already under way; false without a tool to move.
bool work(const engine::Ref<engine::SceneObject>& tool) {
    if (!tool) return false;
    auto* player = tool->getComponentInChildren<engine::AnimationPlayer>(true);
    // Repeated calls during a held press let the motion run on instead of starting it over.
    if (player && !player->isPlaying()) player->play();
    return true;
}

}  // namespace

void FPSHandRotator::registerOperations(engine::OperationTableBuilder<FPSHandRotator>& ops) {
    ops.add("Hide_HandParent", &FPSHandRotator::Hide_HandParent);
    ops.add("Show_HandParent", &FPSHandRotator::Show_HandParent);
}

void FPSHandRotator::awake() { engine::setInstance(Instance, *this); }

// Hides all three tools before showing one, so two are not left in view together. Free and Any
// leave the hands empty.
void FPSHandRotator::Switch_Hand(Hand_Type hand_Type) {
    if (hand_Type == Current_HandType) return;
    show(Wrench, false);
    show(Hammer, false);
    show(Broom, false);
    Current_HandType = hand_Type;
    switch (hand_Type) {
        case Hand_Type::Repair: show(Wrench, true); break;
        case Hand_Type::Build: show(Hammer, true); break;
        case Hand_Type::Clean: show(Broom, true); break;
        case Hand_Type::Free:
        case Hand_Type::Any: break;
    }
}

// The switch is made after the wait whatever happened meanwhile, so it overrides a tool chosen
// during the delay.
engine::Routine FPSHandRotator::Switch_Hand_InTime(Hand_Type hand_Type, float second) {
    co_await engine::WaitSeconds{second};
    Switch_Hand(hand_Type);
}

// The held tool has to suit the interaction: a hammer does nothing for Repair. Wrench and hammer
// also work for None, the broom only for Clean. The sound is requested even when the tool object
// is unset, as the result of work() is not used.
void FPSHandRotator::AnimateHand(InteractionType type) {
    AudioManager* sounds = AudioManager::Instance.get();
    switch (Current_HandType) {
        case Hand_Type::Repair:
            if (type == InteractionType::Repair || type == InteractionType::None) {
                work(Wrench);
                if (sounds) sounds->Play_Audio_Reparing();
            }
            break;
        case Hand_Type::Clean:
            if (type == InteractionType::Clean) {
                work(Broom);
                if (sounds) sounds->Play_Audio_Cleaning();
            }
            break;
        case Hand_Type::Build:
            if (type == InteractionType::Build || type == InteractionType::None) {
                work(Hammer);
                if (sounds) sounds->Play_Audio_Building();
            }
            break;
        case Hand_Type::Free:
        case Hand_Type::Any: break;
    }
}

void FPSHandRotator::Hide_HandParent() {
    // Switch_Hand() returns early if the hands are already Free, so the tools are hidden again
    // below in case one was left active. Show_HandParent() later brings the hands back empty.
    Switch_Hand(Hand_Type::Free);
    show(Wrench, false);
    show(Hammer, false);
    show(Broom, false);
    show(Hands_Parent, false);
}

void FPSHandRotator::Show_HandParent() { show(Hands_Parent, true); }

}  // namespace Kestrelway
