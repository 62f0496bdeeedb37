#pragma once
// A box the hero carries half its size in front of the eyes and throws forward and up, and a
// note whose text the screen shows; the note is gone from the world once its panel closes.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <string>

namespace engine {
class Rigidbody;
class MeshRenderer;
}  // namespace engine

namespace Kestrelway {

inline constexpr float kBoxThrow = 3.0f;

class BoxScript : public engine::Component {
public:
    static void registerOperations(engine::OperationTableBuilder<BoxScript>& ops);

    void start() override;
    void Interact();

    bool isHolding = false;
    engine::Ref<engine::Rigidbody> rigidbody;

private:
    engine::Vec3 initialSize{1, 1, 1};
    bool started_ = false;
};

class NoteScript : public engine::Component {
public:
    static void registerOperations(engine::OperationTableBuilder<NoteScript>& ops);

    void Read();
    void Unread();

    std::string noteText;
    bool isReading = false;
    engine::Ref<engine::MeshRenderer> meshRenderer;
};

}  // namespace Kestrelway
