#pragma once
// The hands in view and the tool they hold (none, wrench, hammer or broom): switching tools,
// switching after a delay, and the tool's work motion with its sound.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/kestrelway/hero/kestrelway_types.h"

namespace Kestrelway {

class FPSHandRotator : public engine::Component {
public:
    static inline engine::Ref<FPSHandRotator> Instance;

    static void registerOperations(engine::OperationTableBuilder<FPSHandRotator>& ops);

    void awake() override;

    void Switch_Hand(Hand_Type hand_Type);
    engine::Routine Switch_Hand_InTime(Hand_Type hand_Type, float second);
    void AnimateHand(InteractionType type);
    void Hide_HandParent();
    void Show_HandParent();

    engine::Ref<engine::SceneObject> Hands_Parent;
    engine::Ref<engine::SceneObject> Wrench;
    engine::Ref<engine::SceneObject> Hammer;
    engine::Ref<engine::SceneObject> Broom;
    Hand_Type Current_HandType = Hand_Type::Free;
};

}  // namespace Kestrelway
