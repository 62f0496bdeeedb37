#pragma once
// Whether the copy being placed may go where it is: a decoration must stand inside the house's
// allowed area and overlap nothing else; a poster must touch a wall, and turns to lie flat on
// the first one it touches. The copy glows green while it may go and red while it may not. The
// component lives only while placing: it goes when the copy is placed.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/kestrelway/economy/physical_equipment_details.h"

#include <vector>

namespace engine {
class Collider;
class Rigidbody;
class MeshRenderer;
class SpriteRenderer;
class Material;
}  // namespace engine

namespace Kestrelway {

class ObjectPlacing : public engine::Component {
public:
    static void registerOperations(engine::OperationTableBuilder<ObjectPlacing>& ops);

    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void MakeRed();

    // The validity colour every material of the copy shows now (tests read it).
    bool IsTriggeringCorrect() const { return isTriggeringCorrect; }

    bool CanLocate = false;
    std::vector<engine::Ref<engine::SceneObject>> list;
    engine::Ref<engine::Collider> Collider_HasTrigger_Placing;
    engine::Ref<engine::Rigidbody> Rigidbody_Placing;

private:
    EquipmentType type() const;
    void paint(bool green);

    bool isTriggeringCorrect = false;
    std::vector<engine::Ref<engine::MeshRenderer>> meshRenderers;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    float lastTimeRed = 0;
    float LastTime = 0;
    // What each material glowed with before placing began, given back when placing ends, so a
    // lamp's bulb keeps its light.
    struct Glow {
        std::shared_ptr<engine::Material> material;
        engine::Color emission;
        bool on = false;
    };
    std::vector<Glow> glows_;
};

}  // namespace Kestrelway
