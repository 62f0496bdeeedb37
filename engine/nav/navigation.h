#pragma once
// Navigation meshes and agents: include this for the whole navigation interface.

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/navigation_service.h"
