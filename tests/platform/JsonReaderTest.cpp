#include "JsonTestSupport.h"

#include "platform/JsonReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Qt::StringLiterals;
using Code = JsonError::Code;

namespace {

std::expected<JSONValue, JsonError> read(const std::string& bytes)
{
    return JsonReader::read(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

TEST(JsonReader, readsEachKindIntoItsOwnCase)
{
    const auto value = read(R"({"list":[1,true,null,"x",{},[]],"n":-2.5e1,"f":false})");

    ASSERT_TRUE(value.has_value()) << value.error().text().toStdString();
    const JSONValue expected = JSONObject{
        {u"list"_s, JSONArray{1, true, nullptr, u"x"_s, JSONObject{}, JSONArray{}}},
        {u"n"_s, -25.0},
        {u"f"_s, false},
    };
    EXPECT_EQ(*value, expected);
    const JSONArray list = *value->as<JSONObject>()->value(u"list"_s).as<JSONArray>();
    EXPECT_TRUE(list[0].is<double>());
    EXPECT_TRUE(list[1].is<bool>());
    EXPECT_NE(list[0], JSONValue(true));
    EXPECT_TRUE(read("1")->is<double>());
    EXPECT_TRUE(read("true")->is<bool>());
}

TEST(JsonReader, acceptsTheEdgesOfTheGrammar)
{
    const struct {
        std::string input;
        JSONValue expected;
    } cases[] = {
        {"\xEF\xBB\xBF{}", JSONObject{}},
        {" \t\r\n[ ]\n", JSONArray{}},
        {"1E+2", 100.0},
        {"-0.0e-0", 0.0},
        {"1e-400", 0.0},
        {"9007199254740993", 9007199254740992.0},
        {R"({"a":1,"a":2})", JSONObject{{u"a"_s, 2}}},
        {R"({"\u0061":true})", JSONObject{{u"a"_s, true}}},
        {R"("\ud83d\uDE00")", u"\U0001F600"_s},
        {R"("\u00e9é\/\"\\\b\f\n\r\t")", u"éé/\"\\\b\f\n\r\t"_s},
        {"\"\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF\x7F\"", u"\U0001F600\uFFFF\U0010FFFF\x7F"_s},
        {"\"\\u0000\"", QString(QChar(0))},
        {"\"\"", QString()},
    };
    for (const auto& c : cases) {
        const auto value = read(c.input);
        ASSERT_TRUE(value.has_value()) << c.input << ": " << value.error().text().toStdString();
        EXPECT_EQ(*value, c.expected) << c.input;
    }
    EXPECT_TRUE(std::signbit(*read("-0")->as<double>()));
}

TEST(JsonReader, refusesWhatIsNotStrictJson)
{
    const struct {
        std::string input;
        Code code;
        qsizetype offset;
    } cases[] = {
        {"", Code::UnexpectedEnd, 0},
        {"   ", Code::UnexpectedEnd, 3},
        {"[1,]", Code::UnexpectedCharacter, 3},
        {R"({"a":1,})", Code::UnexpectedCharacter, 7},
        {"[1 2]", Code::UnexpectedCharacter, 3},
        {"[1", Code::UnexpectedEnd, 2},
        {R"({"a" 1})", Code::UnexpectedCharacter, 5},
        {"{a:1}", Code::UnexpectedCharacter, 1},
        {"{'a':1}", Code::UnexpectedCharacter, 1},
        {"[1] x", Code::TrailingData, 4},
        {"{} {}", Code::TrailingData, 3},
        {"01", Code::TrailingData, 1},
        {"// note\n1", Code::UnexpectedCharacter, 0},
        {"[1 /* note */]", Code::UnexpectedCharacter, 3},
        {"NaN", Code::UnexpectedCharacter, 0},
        {"[Infinity]", Code::UnexpectedCharacter, 1},
        {"-Infinity", Code::InvalidNumber, 0},
        {"True", Code::UnexpectedCharacter, 0},
        {"nul", Code::UnexpectedEnd, 3},
        {"nulL", Code::UnexpectedCharacter, 3},
        {"1.", Code::InvalidNumber, 0},
        {".5", Code::UnexpectedCharacter, 0},
        {"+1", Code::UnexpectedCharacter, 0},
        {"-", Code::InvalidNumber, 0},
        {"1e", Code::InvalidNumber, 0},
        {"[1e+]", Code::InvalidNumber, 1},
        {"0x10", Code::TrailingData, 1},
        {"1e400", Code::NumberOutOfRange, 0},
        {"[0,-1e400]", Code::NumberOutOfRange, 3},
        {"\"a\tb\"", Code::ControlCharacter, 2},
        {"\"a\nb\"", Code::ControlCharacter, 2},
        {R"("\x41")", Code::InvalidEscape, 1},
        {R"("\u12")", Code::InvalidEscape, 1},
        {R"("\u12G4")", Code::InvalidEscape, 1},
        {R"("\ud800")", Code::LoneSurrogate, 1},
        {R"("a\udc00")", Code::LoneSurrogate, 2},
        {R"("\ud800\u0041")", Code::LoneSurrogate, 1},
        {R"("\ud800\ud800")", Code::LoneSurrogate, 1},
        {R"("\ud800x")", Code::LoneSurrogate, 1},
        {"\"\xC0\x80\"", Code::InvalidUtf8, 1},        // overlong NUL
        {"\"\xE0\x9F\xBF\"", Code::InvalidUtf8, 1},    // overlong three-byte form
        {"\"\xED\xA0\x80\"", Code::InvalidUtf8, 1},    // an encoded surrogate
        {"\"\xF4\x90\x80\x80\"", Code::InvalidUtf8, 1}, // above U+10FFFF
        {"\"a\xE2\x82\"", Code::InvalidUtf8, 2},       // cut short by the quotation mark
        {"\"\x80\"", Code::InvalidUtf8, 1},            // a stray continuation byte
        {"\"\xFF\"", Code::InvalidUtf8, 1},
        {"\"abc", Code::UnexpectedEnd, 4},
        {"\"abc\\", Code::UnexpectedEnd, 5},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "1", Code::UnexpectedCharacter, 3},
        {"\xFF", Code::UnexpectedCharacter, 0},
        {std::string("[1,\0]", 5), Code::UnexpectedCharacter, 3},
    };
    for (const auto& c : cases) {
        const auto value = read(c.input);
        ASSERT_FALSE(value.has_value()) << c.input;
        EXPECT_EQ(value.error().code(), c.code) << c.input << ": " << value.error().text().toStdString();
        EXPECT_EQ(value.error().offset(), c.offset) << c.input;
    }
}

TEST(JsonReader, errorTextNamesTheProblemAndWhereItIs)
{
    const auto value = read("[1,]");

    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().text(), u"The data isn't valid JSON: unexpected character at byte 3."_s);
}

TEST(JsonReader, refusesNestingBeyondTheLimitWithoutExhaustingTheStack)
{
    const std::string deepest = std::string(512, '[') + std::string(512, ']');
    const std::string tooDeep = std::string(513, '[') + std::string(513, ']');
    std::string hostile;
    for (int i = 0; i < 200000; ++i)
        hostile += i % 2 ? "[" : R"({"a":)";

    EXPECT_TRUE(read(deepest).has_value());
    const auto refused = read(tooDeep);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code(), Code::TooDeep);
    EXPECT_EQ(refused.error().offset(), 512);
    EXPECT_EQ(read(std::string(512, '[') + "{}" + std::string(512, ']')).error().code(), Code::TooDeep);
    EXPECT_EQ(read(hostile).error().code(), Code::TooDeep);
    EXPECT_EQ(read(std::string(1'000'000, '[')).error().code(), Code::TooDeep);
    EXPECT_EQ(JsonReader::read("[[[]]]", 2).error().code(), Code::TooDeep);
    EXPECT_TRUE(JsonReader::read("[[],[]]", 2).has_value());
}
