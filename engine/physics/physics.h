#pragma once
// Everything gameplay code needs from the physics service.

#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_service.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
