#pragma once
// The small enumerations town life shares between the hero, the screen and the household.

#include <cstdint>
#include <string_view>

namespace Kestrelway {

enum class ControllerType : int32_t { PC = 0, Mobile = 1 };

enum class Mode : int32_t { Free = 0, InInventoryLocating = 1, InMechanicSelecting = 2, ReadingNote = 3, InSellerList = 4 };

enum class Hand_Type : int32_t { Free = 0, Repair = 1, Build = 2, Clean = 3, Any = 4 };

// A bit set: Both is Horizontal | Vertical.
enum class ControlMovementDirection : int32_t { Horizontal = 1, Vertical = 2, Both = 3 };

inline bool Allows(ControlMovementDirection axes, ControlMovementDirection axis) {
    return (static_cast<int32_t>(axes) & static_cast<int32_t>(axis)) != 0;
}

enum class InteractionType : int32_t {
    Grab = 0,
    Sleep = 1,
    Carry = 2,
    Read = 3,
    Open = 4,
    Clean = 5,
    Talk = 6,
    Design = 7,
    Sit = 8,
    Repair = 9,
    None = 10,
    Follow = 11,
    Remove = 12,
    Interact = 13,
    Build = 14
};

// Enumerator names, as the player sees them.
std::string_view NameOf(Hand_Type type);
std::string_view NameOf(InteractionType type);

}  // namespace Kestrelway
