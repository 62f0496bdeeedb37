/*
 * Turns the seller towards the hero on each talk, then speaks the next introduction line or opens
 * the shop, as a flag in the settings store decides. Talk starts the turn and update carries it
 * on. The shop is reached through the hooks, which also close it when the hero leaves the trigger.
 */
#include "game/kestrelway/town/seller_script.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/kestrelway/town/speech_manager.h"

#include <algorithm>

namespace Kestrelway {

void SellerScript::registerOperations(engine::OperationTableBuilder<SellerScript>& ops) {
    ops.add("Talk", &SellerScript::Talk);
    ops.add("Leave", &SellerScript::Leave);
}

void SellerScript::Talk() {
    StartRotation();
    auto& store = world().settings();
    const TownHooks& h = HooksOr(hooks);
    if (store.getInt(kMetSellerKey, 0) != 0) {
        h.ShowSellerShop();
        return;
    }
    if (MeetingConversations.empty()) {
        // Nothing to introduce: the hero has met the seller as soon as they speak.
        store.setInt(kMetSellerKey, 1);
        store.flush();
        h.ShowSellerShop();
        return;
    }
    const size_t index = static_cast<size_t>(std::clamp(MeetingConversationIndex, 0, int(MeetingConversations.size()) - 1));
    if (SpeechManager* speech = SpeechManager::instance.get()) {
        speech->Show_Speach(MeetingConversations[index], Name, &object());
    } else {
        engine::Log::warning("SellerScript {}: no speech bubble in the scene", Name);
    }
    // With three lines, the first two talks raise the index to 1 and 2, the third stores the flag,
    // and the fourth opens the shop.
    if (MeetingConversations.size() == index + 1) {
        store.setInt(kMetSellerKey, 1);
        store.flush();
    } else {
        MeetingConversationIndex = static_cast<int>(index) + 1;
    }
}

void SellerScript::StartRotation() {
    startRotation = object().rotation();
    // Facing the way it already does is the fallback when there is no hero, or one too close
    // (within 0.001 units) to give a direction.
    targetRotation = startRotation;
    if (engine::SceneObject* hero = hero_.find(world())) {
        const engine::Vec3 look = hero->position() - object().position();
        if (look.lengthSquared() > 1e-6f) targetRotation = engine::Quat::lookRotation(look.normalized());
    }
    isRotating = true;
    rotationTime = 0;
}

void SellerScript::RotateTowardsTarget() {
    // The elapsed time is used directly as the slerp fraction, so a turn lasts one second whatever
    // its angle.
    rotationTime += world().time().deltaTime;
    object().setRotation(engine::Quat::slerp(startRotation, targetRotation, rotationTime));
    if (rotationTime >= 1) isRotating = false;
}

void SellerScript::update() {
    if (isRotating) RotateTowardsTarget();
}

void SellerScript::Leave() {
    // Another panel the hero has open (a note, the inventory) is none of the seller's business.
    const TownHooks& h = HooksOr(hooks);
    if (h.SellerShopIsOpen()) h.HideSellerShop();
}

void SellerScript::onTriggerExit(engine::Collider& other) {
    engine::SceneObject& o = other.object();
    // The collider may sit on a child of the hero, so the root's tag counts too.
    if (o.compareTag(kPlayerTag) || o.root().compareTag(kPlayerTag)) Leave();
}

}  // namespace Kestrelway
