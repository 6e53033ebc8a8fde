/*
 * Parses byte strings with JsonReader and checks either the resulting value or the code and byte
 * offset of the error. The first tests are tables of short documents; the later ones generate
 * strings, whitespace, keys and nesting of growing size, so that a problem is met at many lengths
 * and positions. Offsets are compared as well as codes, so changing where the reader notices a
 * problem breaks tests even if it still refuses the input.
 */
#include "JsonTestSupport.h"

#include "platform/JsonReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using Code = JsonError::Code;

namespace {

// The input gets a buffer of exactly its size, so that the sanitizer build catches any read past its end.
std::expected<JSONValue, JsonError> read(const std::string& bytes)
{
    // A std::string keeps a terminating NUL after its last character, so reading one byte too far
    // would go unnoticed there. The vector has no such spare byte.
    const std::vector<char> exact(bytes.begin(), bytes.end());
    // The buffer is freed on return, so the value handed back must own its text rather than point
    // into the input.
    return JsonReader::read(QByteArrayView(exact.data(), qsizetype(exact.size())));
}

// Letters that change from one place to the next, so a misplaced block shows.
std::string letters(int from, int to)
{
    std::string text;
    // The letter depends on the position alone: letters(0, 3) is "abc" and letters(3, 5) is "de",
    // so letters(0, at) + letters(at, length) equals letters(0, length). An empty range gives an
    // empty string.
    for (int i = from; i < to; ++i)
        text += char('a' + i % 26);
    return text;
}

// Large documents take other paths (shared short strings); the padding before puts the value at the
// very end of the input, where the reader can't look ahead by whole blocks.
constexpr qsizetype padding = 5000;

std::vector<std::string> smallAndLarge(const std::string& json)
{
    const std::string spaces(padding, ' ');
    return {json, spaces + json, json + spaces};
}

} // namespace

TEST(JsonReader, readsEachKindIntoItsOwnCase)
{
    const auto value = read(R"({"list":[1,true,null,"x",{},[]],"n":-2.5e1,"f":false})");

    // The message after << is evaluated only when the assertion fails, which matters because
    // error() may not be called on a result that holds a value.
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

// Numbers become doubles: 9007199254740993 is 2^53 + 1, which a double can't hold, and rounds to
// 9007199254740992, while 1e-400 is too small and becomes 0. The long integers lie on both sides
// of the signed 64-bit maximum, 9223372036854775807. One byte order mark is skipped, and a
// repeated key keeps its last value.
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
        {R"({"b":1,"a":2,"b":3,"a":4,"c":5,"b":6})", JSONObject{{u"a"_s, 4}, {u"b"_s, 6}, {u"c"_s, 5}}},
        {R"({"a":[1,{"b":[2,[3]],"c":{}},[]],"d":{"e":{"f":4}}})",
         JSONObject{
             {u"a"_s,
              JSONArray{1, JSONObject{{u"b"_s, JSONArray{2, JSONArray{3}}}, {u"c"_s, JSONObject{}}}, JSONArray{}}},
             {u"d"_s, JSONObject{{u"e"_s, JSONObject{{u"f"_s, 4}}}}}}},
        {"[0,-7,123456789012345678,-999999999999999999]", JSONArray{0, -7, 123456789012345678.0, -1e18}},
        {"[9223372036854775809,-98765432109876543210]", JSONArray{9223372036854775808.0, -98765432109876543210.0}},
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
    // 0.0 and -0.0 compare equal, so the table can't show whether the sign survived; signbit can.
    EXPECT_TRUE(std::signbit(*read("-0")->as<double>()));
}

// The offset depends on the kind of error. A stray character is reported where it stands, and
// input that stops too early at its size. A bad number is reported at its first byte, so "[1e+]"
// gives 1, and a bad escape at its backslash. "01" is a complete 0 followed by trailing data,
// hence offset 1.
TEST(JsonReader, refusesWhatIsNotStrictJson)
{
    // A hex escape takes in every hex digit that follows, so the "1" after the second byte order
    // mark is a literal of its own. The input with a NUL passes its length because the constructor
    // would otherwise stop there.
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
        {"\"\xC0\x80\"", Code::InvalidUtf8, 1},         // overlong NUL
        {"\"\xE0\x9F\xBF\"", Code::InvalidUtf8, 1},     // overlong three-byte form
        {"\"\xED\xA0\x80\"", Code::InvalidUtf8, 1},     // an encoded surrogate
        {"\"\xF4\x90\x80\x80\"", Code::InvalidUtf8, 1}, // above U+10FFFF
        {"\"a\xE2\x82\"", Code::InvalidUtf8, 2},        // cut short by the quotation mark
        {"\"\x80\"", Code::InvalidUtf8, 1},             // a stray continuation byte
        {"\"\xFF\"", Code::InvalidUtf8, 1},
        {"\"abc", Code::UnexpectedEnd, 4},
        {"\"abc\\", Code::UnexpectedEnd, 5},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "1",
         Code::UnexpectedCharacter, 3},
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
    // Alternates objects and arrays, beginning {"a":[{"a":[ and never closing, so a limit that
    // counted only one kind of container would let twice the depth through.
    for (int i = 0; i < 200000; ++i)
        hostile += i % 2 ? "[" : R"({"a":)";

    EXPECT_TRUE(read(deepest).has_value());
    const auto refused = read(tooDeep);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code(), Code::TooDeep);
    // The first 512 brackets are at offsets 0 to 511, so the one that goes too deep is at 512.
    EXPECT_EQ(refused.error().offset(), 512);
    // An empty object inside 512 arrays is the 513th level: objects count like arrays, even with
    // nothing in them.
    EXPECT_EQ(read(std::string(512, '[') + "{}" + std::string(512, ']')).error().code(), Code::TooDeep);
    EXPECT_EQ(read(hostile).error().code(), Code::TooDeep);
    EXPECT_EQ(read(std::string(1'000'000, '[')).error().code(), Code::TooDeep);
    EXPECT_EQ(JsonReader::read("[[[]]]", 2).error().code(), Code::TooDeep);
    // Three arrays but only two levels: closing one must give its level back, or siblings would
    // add up.
    EXPECT_TRUE(JsonReader::read("[[],[]]", 2).has_value());
}

// The insert falls on every position from 0 to 40, so it lands before, on and after the boundaries
// of any smaller block the reader might work in.
TEST(JsonReader, readsStringsOfEveryLengthWithAnythingAnywhere)
{
    const struct {
        std::string bytes;
        QString text;
    } inserts[] = {
        {"", QString()},
        {"\\n", u"\n"_s},
        {"\\\"", u"\""_s},
        {"\\u00e9", u"é"_s},
        {"\\ud83d\\ude00", u"\U0001F600"_s},
        {"\xC3\xA9", u"é"_s},
        {"\xE2\x80\x94", u"—"_s},
        {"\xF0\x9F\x98\x80", u"\U0001F600"_s},
    };
    for (const auto& insert : inserts) {
        for (int length = 0; length <= 40; ++length) {
            for (int at = 0; at <= length; ++at) {
                const std::string json = '"' + letters(0, at) + insert.bytes + letters(at, length) + '"';
                const QString expected =
                    QString::fromLatin1(letters(0, at)) + insert.text + QString::fromLatin1(letters(at, length));
                for (const std::string& document : smallAndLarge(json)) {
                    const auto value = read(document);
                    ASSERT_TRUE(value.has_value()) << json << ": " << value.error().text().toStdString();
                    EXPECT_EQ(*value, JSONValue(expected)) << json;
                }
            }
        }
    }
}

TEST(JsonReader, findsProblemsWhereTheyAreInLongStrings)
{
    const struct {
        std::string bytes;
        Code code;
    } problems[] = {
        {"\x01", Code::ControlCharacter}, {"\x1F", Code::ControlCharacter}, {"\\x", Code::InvalidEscape},
        {"\\ud800", Code::LoneSurrogate}, {"\xC3", Code::InvalidUtf8},      {"\xED\xA0\x80", Code::InvalidUtf8},
        {"\x80", Code::InvalidUtf8},
    };
    for (const auto& problem : problems) {
        for (int length = 0; length <= 40; ++length) {
            for (int at = 0; at <= length; ++at) {
                const std::string json = '"' + letters(0, at) + problem.bytes + letters(at, length) + '"';
                // qsizetype(0) is spelled out because a braced list in a range-for needs one
                // element type, and a plain 0 would be an int.
                for (const qsizetype before : {qsizetype(0), padding}) {
                    const auto value = read(std::string(before, ' ') + json);
                    ASSERT_FALSE(value.has_value()) << json;
                    EXPECT_EQ(value.error().code(), problem.code) << json;
                    // The 1 is the quotation mark: with 5000 spaces before and the problem at 3,
                    // the offset is 5004.
                    EXPECT_EQ(value.error().offset(), before + 1 + at) << json;
                }
            }
        }
    }
    for (int length = 0; length <= 40; ++length) {
        // The second form ends in a backslash. It has to count as input that ran out, not as a bad
        // escape, so both are reported at the size of the document.
        for (const std::string& unfinished : {'"' + letters(0, length), '"' + letters(0, length) + '\\'}) {
            for (const std::string& document : {unfinished, std::string(padding, ' ') + unfinished}) {
                const auto value = read(document);
                ASSERT_FALSE(value.has_value()) << document;
                EXPECT_EQ(value.error().code(), Code::UnexpectedEnd) << document;
                EXPECT_EQ(value.error().offset(), qsizetype(document.size())) << document;
            }
        }
    }
}

TEST(JsonReader, readsRepeatedShortStringsInLargeDocuments)
{
    // More distinct short texts than the reader shares at once, of lengths on both sides of the longest
    // it shares, some alike in their first bytes, each met several times.
    std::string json = "[";
    JSONArray expected;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 600; ++i) {
            const int length = 1 + i % 20;
            // Cutting the key to length makes some equal again: 100 and 120 both become "1". A key
            // always starts with a digit, so it can't collide with "n" in the same object.
            std::string key = std::to_string(i) + letters(0, length);
            key.resize(length, 'x');
            const std::string digit = std::to_string(i % 5);
            // The first case gives lengths from 1 to 17, the others exactly 9, 16 and 17
            // characters, where texts of one length differ only in the final digit.
            const std::string text = i % 4 == 0 ? letters(0, length)
                : i % 4 == 1                    ? "abcdefgh" + digit
                : i % 4 == 2                    ? "abcdefghijklmno" + digit
                                                : "abcdefghijklmnop" + digit;
            json += R"({")" + key + R"(":")" + text + R"(","n":)" + std::to_string(i) + "},";
            expected.append(JSONObject{{QString::fromLatin1(key), QString::fromLatin1(text)}, {u"n"_s, i}});
        }
    }
    json.back() = ']';
    ASSERT_GT(json.size(), 4096u);

    const auto value = read(json);

    ASSERT_TRUE(value.has_value()) << value.error().text().toStdString();
    EXPECT_EQ(*value, JSONValue(expected));
}

TEST(JsonReader, skipsWhitespaceRunsOfAnyLength)
{
    const std::string kinds = " \t\n\r";
    for (int length = 0; length <= 40; ++length) {
        std::string run;
        for (int i = 0; i < length; ++i)
            run += kinds[i % kinds.size()];

        const auto value = read(run + "[" + run + "1" + run + "," + run + R"({"a")" + run + ":" + run + "2}]" + run);
        ASSERT_TRUE(value.has_value()) << length << ": " << value.error().text().toStdString();
        EXPECT_EQ(*value, JSONValue(JSONArray{1, JSONObject{{u"a"_s, 2}}})) << length;

        const std::string unfinished = "[1," + run;
        EXPECT_EQ(read(unfinished).error(), JsonError::reading(Code::UnexpectedEnd, qsizetype(unfinished.size())));
        for (int at = 0; at < length; ++at) {
            std::string formFeed = run;
            // A form feed counts as whitespace in C but not in JSON, so the reader must stop
            // exactly there, past the bracket and the good characters before it.
            formFeed[at] = '\f';
            EXPECT_EQ(read("[" + formFeed + "1]").error(), JsonError::reading(Code::UnexpectedCharacter, 1 + at))
                << length << " " << at;
        }
    }
}

TEST(JsonReader, lastOfRepeatedKeysWinsInObjectsOfAnySize)
{
    // For 2 the input is {"k1":1,"k0":0,"k0":1000,"k1":1001}, and the values 1000 and 1001 must
    // remain. The total is twice the count, so objects of 4 to 80 members are read.
    for (const int count : {2, 16, 17, 40}) {
        // Every key twice: first in descending order, then again ascending with the values that count.
        std::string json = "{";
        JSONObject expected;
        for (int i = count - 1; i >= 0; --i)
            json += R"("k)" + std::to_string(i) + R"(":)" + std::to_string(i) + ",";
        for (int i = 0; i < count; ++i) {
            json += R"("k)" + std::to_string(i) + R"(":)" + std::to_string(1000 + i) + (i + 1 < count ? "," : "}");
            expected.insert(u"k%1"_s.arg(i), 1000 + i);
        }

        const auto value = read(json);

        ASSERT_TRUE(value.has_value()) << json;
        EXPECT_EQ(*value, JSONValue(expected)) << json;
    }
}
