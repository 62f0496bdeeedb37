#pragma once
// JSON for plain records (save data, data assets): members keep their order, output is compact
// UTF-8, and nothing here throws. Reading helpers answer "absent" for a missing member or one of
// the wrong type, so a damaged record degrades to fallbacks instead of exceptions.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using Json = nlohmann::ordered_json;

// Deeper input is refused: writing or comparing such a value would recurse that deep.
inline constexpr int kJsonMaxDepth = 256;

// Compact text (no blanks), standard escapes, UTF-8 kept as is. Bytes that are not valid UTF-8
// become U+FFFD instead of failing.
std::string toJsonText(const Json& value);

struct JsonParseResult {
    bool ok = false;
    Json value;         // null unless ok
    std::string error;  // what went wrong and where, empty when ok
};

// The whole text must be one JSON value (blanks around it allowed).
JsonParseResult parseJson(std::string_view text);

// `text` with every invalid UTF-8 sequence replaced by U+FFFD; safe to log or display.
std::string toValidUtf8(std::string_view text);

// Member `key` of `object`, or nullptr when `object` is not an object or has no such member.
const Json* jsonMember(const Json& object, std::string_view key);

// A whole number that fits in int; floats (even 2.0), booleans and strings are not integers.
std::optional<int> jsonAsInt(const Json& value);
// Any finite number, integer or not.
std::optional<double> jsonAsNumber(const Json& value);

std::optional<int> jsonInt(const Json& object, std::string_view key);
std::optional<double> jsonNumber(const Json& object, std::string_view key);
std::optional<float> jsonFloat(const Json& object, std::string_view key);
std::optional<bool> jsonBool(const Json& object, std::string_view key);
std::optional<std::string> jsonString(const Json& object, std::string_view key);
const Json* jsonArray(const Json& object, std::string_view key);
const Json* jsonObject(const Json& object, std::string_view key);
// An array member all of whose elements are ints; nullopt if any element is not.
std::optional<std::vector<int>> jsonIntArray(const Json& object, std::string_view key);

}  // namespace engine
