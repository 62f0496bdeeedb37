#pragma once
// The vehicle package's enumerations; their integer values are stored and compared as such.

#include <cstdint>

namespace Ironrunner {

enum class ControllerType : int32_t { KeyboardMouse = 0, Mobile = 1 };
enum class CameraType : int32_t { Interior_FPS = 0, Outdoor_TPS = 1 };
// A bit set: bit 0 allows the horizontal axis, bit 1 the vertical one.
enum class ControlMovementDirection : int32_t { Horizontal = 1, Vertical = 2, Both = 3 };
enum class CollactableType : int32_t { Gasoline = 0, AmmoMachinegun = 1, AmmoMissile = 2 };
enum class RadarTargetType : int32_t {
    Rock = 0,
    Building = 1,
    Collactable_Ammo = 2,
    Collactable_Gas = 3,
    Enemy = 4,
    Natural = 5,
    QuestItem = 6
};
enum class EngineAudioOptions : int32_t { Simple = 0, FourChannel = 1 };

}  // namespace Ironrunner
