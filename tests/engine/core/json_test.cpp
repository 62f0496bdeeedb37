/*
 * Checks the JSON layer in both directions: text to value, value to text, and typed reads from a
 * parsed record. Parsing returns a result with either a value or an error text and does not throw.
 * Writing is compact, keeps members in the order they were added and replaces broken UTF-8. The
 * readers answer nullopt or null when a member is absent or has the wrong type, so callers can
 * handle damaged records without exceptions.
 */
#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

TEST(Json, CompactTextRoundTripsByteForByte) {
    // Each text is already in the exact form the writer produces: no spaces, lower-case hex in
    // escapes, letters outside ASCII left unescaped and a two-digit exponent in 1e-07. A new case
    // written in any other style would parse but fail the comparison.
    const std::string cases[] = {
        R"({"quests":[{"questTitle":"Q","objectiveStates":[2,1,0]}]})",
        R"({"quests":[]})",
        R"({"zeta":1,"alpha":2,"mid":{"b":true,"a":false}})",  // members stay in written order
        R"({"s":"say \"hi\" \\ back\nslash\tand\u0001\u001f"})",
        R"({"questTitle":"Доставка груза","note":"日本語 🚗"})",
        R"([-2147483648,2147483647,0,1.5,-0.25,1e-07])",
        R"({"empty":{},"list":[],"nothing":null,"text":""})",
        R"("just a string")",
    };
    for (const std::string& text : cases) {
        const JsonParseResult parsed = parseJson(text);
        ASSERT_TRUE(parsed.ok) << text << ": " << parsed.error;
        EXPECT_EQ(toJsonText(parsed.value), text);
    }
}

// Elements of this type must be written as their underlying numbers, so Completed, Active,
// Inactive becomes [2,1,0].
enum class State : int32_t { Inactive = 0, Active = 1, Completed = 2 };

TEST(Json, RecordBuiltInCodeIsCompactWithEnumsAsIntegers) {
    Json quest;
    quest["questTitle"] = "Q";
    quest["objectiveStates"] = std::vector<State>{State::Completed, State::Active, State::Inactive};
    Json record;
    record["quests"] = Json::array({quest});
    EXPECT_EQ(toJsonText(record), R"({"quests":[{"questTitle":"Q","objectiveStates":[2,1,0]}]})");

    Json none;
    none["quests"] = Json::array();
    EXPECT_EQ(toJsonText(none), R"({"quests":[]})");
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
    // 0xFF can't occur in UTF-8, and 0xC3 opens a two-byte letter but is followed by a space. Each
    // becomes one replacement character, so two appear in the output.
    const Json value = {{"title", std::string("bad \xff\xc3 end")}};
    std::string text;
    ASSERT_NO_THROW(text = toJsonText(value));
    EXPECT_EQ(text, "{\"title\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD end\"}");
    EXPECT_TRUE(parseJson(text).ok);
}

TEST(Json, ValidUtf8CopyReplacesOnlyBrokenSequences) {
    struct Case {
        std::string in, out;
    };
    // U+FFFD encoded as UTF-8. In the cases below each byte of a broken sequence gets its own
    // mark, so the three-byte surrogate turns into three of them, while the intact four-byte emoji
    // passes through.
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"Привет \xF0\x9F\x9A\x97", "Привет \xF0\x9F\x9A\x97"},
        {"\xff", r},
        {"cut \xD0", "cut " + r},             // first byte of a two-byte letter at the end
        {"\xC0\xAF", r + r},                  // overlong '/'
        {"\xED\xA0\x80", r + r + r},          // UTF-16 surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(toValidUtf8(c.in), c.out) << c.in;
}

TEST(Json, InvalidTextIsReportedWithItsPosition) {
    struct Case {
        // A std::string rather than a C string, so that the last case can carry a NUL byte in the
        // middle.
        std::string text;
        std::string mentions;
    };
    // Parser messages count bytes from 1: the stray x after the 13 characters of {"quests":[]} is
    // byte 14. The NUL message counts from 0, so a NUL in that same place is reported at byte 13.
    const Case cases[] = {
        {"", "line 1, column 1"},
        {R"({"quests":[{"questTitle":"Q")", "end of input"},
        {R"({"quests":[]}x)", "byte 14"},
        {R"({"quests":[]} {"quests":[]})", "expected end of input"},
        {"[1,2,]", "byte 6"},
        {"{'quests':[]}", "byte 2"},
        {R"({"a":"\x"})", "backslash"},
        {"{\"a\":\"\xff\"}", "UTF-8"},
        {"{\"a\":\"line\nbreak\"}", "control character"},
        {"nul", "literal"},
        {"1e999", "overflow"},
        {std::string(100000, '['), "nesting"},
        {std::string("{\"quests\":[]}\0garbage", 22), "NUL byte at byte 13"},
    };
    for (const Case& c : cases) {
        JsonParseResult result;
        // Only the first 40 characters go into a failure message, since one case is 100000
        // brackets long.
        ASSERT_NO_THROW(result = parseJson(c.text)) << c.text.substr(0, 40);
        EXPECT_FALSE(result.ok) << c.text.substr(0, 40);
        // A failed parse must leave no partly built value behind.
        EXPECT_TRUE(result.value.is_null());
        EXPECT_NE(result.error.find(c.mentions), std::string::npos) << c.text.substr(0, 40) << " -> " << result.error;
        EXPECT_EQ(toValidUtf8(result.error), result.error);  // safe to log as is
    }
}

TEST(Json, NestingUpToTheLimitIsAccepted) {
    // The limit is inclusive: exactly kJsonMaxDepth open arrays still parse.
    const std::string deep = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    EXPECT_TRUE(parseJson(deep).ok);
    // Brackets inside strings, escaped quotes included, are text and not nesting.
    EXPECT_TRUE(parseJson("{\"text\":\"" + std::string(1000, '[') + "\\\"[\"}").ok);
}

TEST(Json, TypedReadersAnswerAbsentForWrongShapes) {
    const Json record = parseJson(R"({"int":-7,"big":3000000000,"real":2.0,"text":"5","flag":true,)"
                                  R"("list":[1,2,3],"mixed":[1,"2"],"object":{"x":1},"nothing":null})")
                            .value;
    EXPECT_EQ(jsonInt(record, "int"), -7);
    // 3000000000 is above the largest 32-bit int, 2147483647, so it reads as absent instead of
    // wrapping round.
    EXPECT_EQ(jsonInt(record, "big"), std::nullopt);
    // Written as 2.0 it is a real number, and the int reader refuses it although the value is
    // whole.
    EXPECT_EQ(jsonInt(record, "real"), std::nullopt);
    EXPECT_EQ(jsonInt(record, "text"), std::nullopt);
    EXPECT_EQ(jsonInt(record, "flag"), std::nullopt);
    EXPECT_EQ(jsonInt(record, "nothing"), std::nullopt);
    EXPECT_EQ(jsonInt(record, "missing"), std::nullopt);

    // The conversion works in this direction only: an integer is accepted where a number is asked
    // for, but text such as "5" is not.
    EXPECT_EQ(jsonNumber(record, "int"), -7.0);
    EXPECT_EQ(jsonFloat(record, "real"), 2.0f);
    EXPECT_EQ(jsonNumber(record, "text"), std::nullopt);
    EXPECT_EQ(jsonBool(record, "flag"), true);
    EXPECT_EQ(jsonBool(record, "int"), std::nullopt);
    EXPECT_EQ(jsonString(record, "text"), "5");
    EXPECT_EQ(jsonString(record, "int"), std::nullopt);

    EXPECT_NE(jsonArray(record, "list"), nullptr);
    EXPECT_EQ(jsonArray(record, "object"), nullptr);
    EXPECT_NE(jsonObject(record, "object"), nullptr);
    EXPECT_EQ(jsonObject(record, "list"), nullptr);
    EXPECT_EQ(jsonIntArray(record, "list"), (std::vector<int>{1, 2, 3}));
    // One element of the wrong type makes the whole array absent; the caller does not get a
    // shortened list.
    EXPECT_EQ(jsonIntArray(record, "mixed"), std::nullopt);
    EXPECT_EQ(jsonIntArray(record, "text"), std::nullopt);

    // JSON text has no way to write NaN, so this record is built directly. 1e300 fits a double but
    // lies beyond the float range of about 3.4e38, so only the float reader is tried on it.
    const Json builtInCode = {{"nan", std::nan("")}, {"huge", 1e300}};
    EXPECT_EQ(jsonNumber(builtInCode, "nan"), std::nullopt);
    EXPECT_EQ(jsonFloat(builtInCode, "huge"), std::nullopt);

    // A record that is not an object at all.
    for (const Json& notObject : {Json::array({1}), Json("quests"), Json(nullptr), Json(3)}) {
        // Looking up a name in an array, string, null or number must give null instead of
        // throwing.
        EXPECT_EQ(jsonMember(notObject, "quests"), nullptr);
        EXPECT_EQ(jsonInt(notObject, "quests"), std::nullopt);
        EXPECT_EQ(jsonArray(notObject, "quests"), nullptr);
    }
}

}  // namespace
