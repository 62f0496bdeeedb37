/*
 * Lets the hero carry and throw a box and read a note. Interact flips a box between hanging in
 * front of the camera and flying free, with the box's own isHolding flag and the hero's
 * isHoldingBox changed together so that a second box is refused. Read hides the note, switches the
 * game's mode and hands the canvas the text with a reference back to the note. Unread then
 * destroys the note's object, so it has to come last.
 */
#include "game/kestrelway/items/box_and_note.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderers.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"

namespace Kestrelway {

void BoxScript::registerOperations(engine::OperationTableBuilder<BoxScript>& ops) {
    ops.add("Interact", &BoxScript::Interact);
}

// Interact calls this too, so a box used before its first start still knows its body and size. The
// guard keeps a later run from recording the shrunken carrying scale as the initial one.
void BoxScript::start() {
    if (started_) return;
    started_ = true;
    if (!rigidbody) rigidbody = engine::Ref<engine::Rigidbody>(object().getComponent<engine::Rigidbody>());
    initialSize = object().localScale();
}

void BoxScript::Interact() {
    start();
    HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    if (!hero) return;
    engine::SceneObject& self = object();
    engine::Rigidbody* body = rigidbody.get();
    auto* shape = self.getComponent<engine::BoxCollider>();
    if (isHolding) {
        if (!hero->isHoldingBox) return;
        isHolding = false;
        self.setLocalScale(initialSize);
        hero->isHoldingBox = false;
        if (body) body->setKinematic(false);
        if (shape) shape->setEnabled(true);
        if (body) body->setUseGravity(true);
        hero->startRoutine(hero->RemovingBoxNow());
        // Forward and up as the box sits before the eyes, before it leaves the camera.
        const engine::Vec3 push = (self.forward() + self.up()) * kBoxThrow;
        self.setParent(nullptr, true);
        // The body must be out of its kinematic state by now, or the impulse would not move it.
        // Forward and up at right angles add to a length of about 1.41, so kBoxThrow of 3 gives a
        // push of about 4.2 at 45 degrees above forward.
        if (body) body->addForce(push, engine::ForceMode::Impulse);
    } else {
        if (hero->isHoldingBox) return;
        isHolding = true;
        self.setLocalScale({0.5f, 0.5f, 0.5f});
        hero->isHoldingBox = true;
        if (body) {
            body->setKinematic(true);
            body->setUseGravity(false);
        }
        if (CameraScript* eyes = CameraScript::Instance.get()) self.setParent(&eyes->object(), true);
        if (shape) shape->setEnabled(false);
        // The pose is local, so it is set after the parenting: the box hangs 0.3 below the eyes
        // and 0.4 ahead of them, and turns with the camera.
        self.setLocalRotation(engine::Quat::identity());
        self.setLocalPosition({0, -0.3f, 0.4f});
        if (FPSHandRotator* hands = FPSHandRotator::Instance.get()) hands->Switch_Hand(Hand_Type::Free);
    }
    if (AudioManager* a = AudioManager::Instance.get()) a->Play_Item_Grab();
}

void NoteScript::registerOperations(engine::OperationTableBuilder<NoteScript>& ops) {
    ops.add("Read", &NoteScript::Read);
    ops.add("Unread", &NoteScript::Unread);
}

// The object stays alive while its text is shown, because the canvas keeps a reference to it; the
// sheet's mesh and the note's colliders are merely switched off.
void NoteScript::Read() {
    if (isReading) return;
    if (AdvancedGameManager* manager = AdvancedGameManager::Instance.get()) manager->CurrentMode = Mode::ReadingNote;
    isReading = true;
    if (engine::MeshRenderer* mesh = meshRenderer.get()) mesh->setEnabled(false);
    for (engine::Collider* c : object().getComponents<engine::Collider>()) c->setEnabled(false);
    if (GameCanvas* s = GameCanvas::Instance.get()) {
        s->Show_Note(noteText);
        s->LastClickedArea = {};
        s->CurrentNote = engine::Ref<engine::Component>(*this);
    }
}

void NoteScript::Unread() { world().destroy(object()); }

}  // namespace Kestrelway
