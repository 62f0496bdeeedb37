#include "game/campaign/json_text.h"

namespace Campaign {

std::string toJsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

JsonParseResult parseJson(std::string_view text) {
    JsonParseResult result;
    // The parser stops quietly at a NUL byte, which would let trailing bytes through unseen;
    // a raw NUL is never part of JSON text.
    if (text.find('\0') != std::string_view::npos) {
        result.error = "the text holds a NUL byte";
        return result;
    }
    try {
        result.value = Json::parse(text.begin(), text.end());
        result.ok = true;
    } catch (const std::exception& e) {
        result.value = nullptr;
        result.error = e.what();
    }
    return result;
}

}  // namespace Campaign
