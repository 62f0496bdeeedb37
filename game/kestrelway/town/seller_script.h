#pragma once
// The shopkeeper. The first talks hear its introduction, one line per talk; once the hero has
// heard it all (stored under "Meet_Before_Seller") every talk opens the shop. It turns to face
// the hero whenever spoken to.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/kestrelway/town/hero_lookup.h"
#include "game/kestrelway/town/town_hooks.h"

#include <string>
#include <vector>

namespace Kestrelway {

inline constexpr const char* kMetSellerKey = "Meet_Before_Seller";

class SellerScript : public engine::Component {
public:
    std::string Name;
    std::vector<std::string> MeetingConversations;
    TownHooksRef hooks;

    void update() override;
    void onTriggerExit(engine::Collider& other) override;

    void Talk();
    void StartRotation();
    void RotateTowardsTarget();
    void Leave();

    int ConversationIndex() const { return MeetingConversationIndex; }
    bool IsRotating() const { return isRotating; }

    static void registerOperations(engine::OperationTableBuilder<SellerScript>& ops);

private:
    int MeetingConversationIndex = 0;
    bool isRotating = false;
    float rotationTime = 0;
    engine::Quat startRotation;
    engine::Quat targetRotation;
    HeroLookup hero_;
};

}  // namespace Kestrelway
