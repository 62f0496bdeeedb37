/*
 * Parses text into JSON values, writes them back and reads typed members out of them. The parser
 * sees the text only after scans for NUL bytes and excess nesting, and its exceptions become an
 * error message in the result. The readers are layered: jsonMember finds a member, jsonAsInt and
 * jsonAsNumber check its type and range, and the keyed helpers join the two steps so that a bad
 * member looks the same as an absent one.
 */
#include "engine/core/json.h"

#include "engine/core/log.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

// Finds nesting deeper than the limit before the parser builds it. Brackets inside strings do not count.
std::optional<size_t> tooDeepAt(std::string_view text) {
    // Counts open brackets without matching their kinds; mismatched or stray ones are left for the
    // parser to report.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string, while the second of two backslashes clears the flag and lets the next quote
            // end it.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 256 levels pass; the bracket opening level 257 is the one whose offset is returned.
            if (++depth > kJsonMaxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the player's log needs only the rest.
std::string cleanMessage(const char* what) {
    std::string_view message = what;
    if (message.starts_with("[json.exception.")) {
        const size_t end = message.find("] ");
        if (end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    // The parser's message can quote the input near the error, broken bytes included.
    return toValidUtf8(message);
}

// Continuation bytes have the form 10xxxxxx, that is 0x80..0xBF.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// The lead byte sets the length of a sequence and the range of its second byte; the third and
// fourth need only be continuation bytes. The result can be longer than the input, since one bad
// byte becomes three.
std::string toValidUtf8(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Stays 0 for bytes that cannot start a sequence: 0x80..0xC1 and 0xF5..0xFF.
        size_t length = 0;
        unsigned char low = 0x80;  // allowed range of the second byte, to refuse overlong forms and surrogates
        unsigned char high = 0xBF;
        if (c < 0x80) {
            length = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After 0xE0 a second byte below 0xA0 would encode less than U+0800, which fits in two
            // bytes; after 0xED one above 0x9F would be a surrogate.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // The same for four bytes: 0xF0 needs 0x90 or more to reach U+10000, and 0xF4 above
            // 0x8F would pass U+10FFFF.
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        }
        // A sequence cut off by the end of the text is invalid too; this test also keeps the reads
        // below in bounds.
        bool valid = length > 0 && i + length <= text.size();
        if (valid && length > 1) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            valid = second >= low && second <= high;
            for (size_t k = 2; valid && k < length; ++k)
                valid = isContinuation(static_cast<unsigned char>(text[i + k]));
        }
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append(kReplacement);
            // Skips one byte only, so good text behind a broken lead byte survives: E2 41 gives
            // U+FFFD and "A", while a lone E2 82 gives two U+FFFD.
            ++i;
        }
    }
    return out;
}

std::string toJsonText(const Json& value) {
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        Log::error("Cannot write JSON: {}", cleanMessage(e.what()));
        // Still valid JSON, so a reader gets a null value rather than a syntax error.
        return "null";
    }
}

JsonParseResult parseJson(std::string_view text) {
    JsonParseResult result;
    // The parser would stop quietly at a NUL and accept whatever came before it.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        result.error = "a NUL byte at byte " + std::to_string(nul);
        result.value = nullptr;
        return result;
    }
    if (const auto at = tooDeepAt(text)) {
        result.error =
            "nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels at byte " + std::to_string(*at);
        return result;
    }
    try {
        result.value = Json::parse(text.begin(), text.end());
        // Reached only when the parse did not throw, so ok stays false on each failing path.
        result.ok = true;
    } catch (const Json::parse_error& e) {
        // The message already names line and column; the byte offset helps with one-line records.
        result.error = cleanMessage(e.what()) + " (byte " + std::to_string(e.byte) + ")";
    } catch (const std::exception& e) {
        result.error = cleanMessage(e.what());
    }
    if (!result.ok) result.value = nullptr;
    return result;
}

// The pointer leads into `object` and must not outlive it or be kept across changes to it.
const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

std::optional<int> jsonAsInt(const Json& value) {
    // Tested first because is_number_integer also holds for unsigned values, and one above the
    // int64_t range would wrap if read as signed.
    if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(n);
    }
    return std::nullopt;
}

std::optional<double> jsonAsNumber(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    // Parsed text cannot hold NaN or infinity, but a value built in code can; treat it as absent.
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<int> jsonInt(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member != nullptr ? jsonAsInt(*member) : std::nullopt;
}

std::optional<double> jsonNumber(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member != nullptr ? jsonAsNumber(*member) : std::nullopt;
}

std::optional<float> jsonFloat(const Json& object, std::string_view key) {
    const auto number = jsonNumber(object, key);
    // Checked before the cast, as a double such as 1e39 has no float to become; it counts as
    // absent.
    if (!number || std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*number);
}

std::optional<bool> jsonBool(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    if (member == nullptr || !member->is_boolean()) return std::nullopt;
    return member->get<bool>();
}

std::optional<std::string> jsonString(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    if (member == nullptr || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

const Json* jsonArray(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member != nullptr && member->is_array() ? member : nullptr;
}

const Json* jsonObject(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member != nullptr && member->is_object() ? member : nullptr;
}

std::optional<std::vector<int>> jsonIntArray(const Json& object, std::string_view key) {
    const Json* array = jsonArray(object, key);
    if (array == nullptr) return std::nullopt;
    std::vector<int> values;
    values.reserve(array->size());
    for (const Json& element : *array) {
        const auto n = jsonAsInt(element);
        // One unfit element rejects the whole array: [1, 2.0] gives nullopt, whereas [] gives an
        // empty vector.
        if (!n) return std::nullopt;
        values.push_back(*n);
    }
    return values;
}

}  // namespace engine
