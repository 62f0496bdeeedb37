#pragma once
// JSON for the campaign's records and definitions. Parsing never throws: a bad text comes back
// with ok == false and a reason the caller can log.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace Campaign {

using Json = nlohmann::ordered_json;

struct JsonParseResult {
    bool ok = false;
    Json value;
    std::string error;
};

// Compact text (no blanks between tokens), members in insertion order. Bytes that are not
// valid UTF-8 are replaced rather than thrown on.
std::string toJsonText(const Json& value);

JsonParseResult parseJson(std::string_view text);

}  // namespace Campaign
