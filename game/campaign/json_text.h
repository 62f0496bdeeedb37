#pragma once
// The campaign reads and writes its records through the engine's JSON helpers.

#include "engine/core/json.h"

namespace Campaign {

using engine::Json;
using engine::JsonParseResult;
using engine::parseJson;
using engine::toJsonText;

}  // namespace Campaign
