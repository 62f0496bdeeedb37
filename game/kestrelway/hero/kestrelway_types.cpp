/*
 * Turns hand and interaction enumerators into fixed display text, such as the tool name in the
 * hero's warning; the views point at string literals, so they stay valid for the whole run.
 */
#include "game/kestrelway/hero/kestrelway_types.h"

namespace Kestrelway {

std::string_view NameOf(Hand_Type type) {
    switch (type) {
        case Hand_Type::Free: return "Free";
        case Hand_Type::Repair: return "Repair";
        case Hand_Type::Build: return "Build";
        case Hand_Type::Clean: return "Clean";
        case Hand_Type::Any: return "Any";
    }
    // Reached only by a value outside the enumerators, such as one cast from an out-of-range
    // integer.
    return "Free";
}

std::string_view NameOf(InteractionType type) {
    switch (type) {
        case InteractionType::Grab: return "Grab";
        case InteractionType::Sleep: return "Sleep";
        case InteractionType::Carry: return "Carry";
        case InteractionType::Read: return "Read";
        case InteractionType::Open: return "Open";
        case InteractionType::Clean: return "Clean";
        case InteractionType::Talk: return "Talk";
        case InteractionType::Design: return "Design";
        case InteractionType::Sit: return "Sit";
        case InteractionType::Repair: return "Repair";
        case InteractionType::None: return "None";
        case InteractionType::Follow: return "Follow";
        case InteractionType::Remove: return "Remove";
        case InteractionType::Interact: return "Interact";
        case InteractionType::Build: return "Build";
    }
    // An out-of-range value reads as None, so the caller still gets usable text.
    return "None";
}

}  // namespace Kestrelway
