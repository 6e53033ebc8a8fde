/*
 * Drives JsonWriter in both its ways, writing a finished JSONValue tree in one call and streaming
 * through begin, key, value and end calls up to finish(), and compares the bytes or the error
 * code. A streaming call returns the writer for chaining, and an error shows only in what finish()
 * returns. Several tests share sample(), so a change to it changes the expected text in each. The
 * last tests read the output back with JsonReader.
 */
#include "JsonTestSupport.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Qt::StringLiterals;
using Code = JsonError::Code;

namespace {

// Turns a failure into text, so a comparison with the expected JSON fails and shows the reason
// instead of reading bytes that aren't there.
std::string written(const JSONValue& value, JsonFormat format)
{
    const auto bytes = JsonWriter::write(value, format);
    return bytes ? bytes->toStdString() : "error: " + bytes.error().text().toStdString();
}

// Keys chosen so that code unit order and scalar value order differ: U+FFFF sorts before U+1F600.
JSONValue sample()
{
    // U+1F600 is stored in UTF-16 as D83D DE00, and D83D is below FFFF, so comparing code units
    // would put the emoji key first. The -0.0 and 2.0 are there because they must be written as 0
    // and 2.
    return JSONObject{
        {u"b"_s, JSONArray{1, true, nullptr, u"x/y"_s}},
        {u"a"_s, JSONObject{}},
        {u"c"_s, JSONArray{}},
        {u"d"_s, JSONObject{{u"e"_s, 0.5}, {u"list"_s, JSONArray{JSONArray{}, JSONObject{{u"f"_s, -0.0}}}}}},
        {u"é"_s, u"ü"_s},
        {u"z\U0001F600"_s, 1},
        {u"z\uFFFF"_s, 2.0},
    };
}

// The letter before each of \t, \n, \r, \b and \f is the one its short escape uses. \x01 and \x1f
// have no short escape, and DEL, U+2028 and the emoji need none.
const QString escapes = u"q\"b\\s/c\x01t\tn\nr\rb\bf\f\x1f\x7f\u2028\U0001F600"_s;

} // namespace

TEST(JsonWriter, writesTheScriptFileForm)
{
    EXPECT_EQ(written(sample(), JsonFormat::scriptFile()),
              "{\n"
              "  \"a\" : {},\n"
              "  \"b\" : [\n"
              "    1,\n"
              "    true,\n"
              "    null,\n"
              "    \"x/y\"\n"
              "  ],\n"
              "  \"c\" : [],\n"
              "  \"d\" : {\n"
              "    \"e\" : 0.5,\n"
              "    \"list\" : [\n"
              "      [],\n"
              "      {\n"
              "        \"f\" : 0\n"
              "      }\n"
              "    ]\n"
              "  },\n"
              "  \"z\xEF\xBF\xBF\" : 2,\n"
              "  \"z\xF0\x9F\x98\x80\" : 1,\n"
              "  \"\xC3\xA9\" : \"\xC3\xBC\"\n"
              "}\n");
    EXPECT_EQ(written(JSONArray{}, JsonFormat::scriptFile()), "[]\n");
    EXPECT_EQ(written(2.0, JsonFormat::scriptFile()), "2\n");
}

TEST(JsonWriter, writesTheCanonicalForm)
{
    // Against the script file form this drops all whitespace, the final newline included, and
    // writes / as \/. The key order is the same.
    EXPECT_EQ(written(sample(), JsonFormat::canonical()),
              R"({"a":{},"b":[1,true,null,"x\/y"],"c":[],"d":{"e":0.5,"list":[[],{"f":0}]},)"
              "\"z\xEF\xBF\xBF\":2,\"z\xF0\x9F\x98\x80\":1,\"\xC3\xA9\":\"\xC3\xBC\"}");
}

TEST(JsonWriter, escapesOnlyWhatJsonRequires)
{
    const std::string raw = "\\u0001t\\tn\\nr\\rb\\bf\\f\\u001f\x7f\xE2\x80\xA8\xF0\x9F\x98\x80\"";

    EXPECT_EQ(written(escapes, JsonFormat::scriptFile()), "\"q\\\"b\\\\s/c" + raw + "\n");
    EXPECT_EQ(written(escapes, JsonFormat::canonical()), "\"q\\\"b\\\\s\\/c" + raw);
}

TEST(JsonWriter, writesAnUnpairedSurrogateAsTheReplacementCharacter)
{
    // Neither half has a partner, as b stands between them, so each becomes U+FFFD, EF BF BD in
    // UTF-8. The expected literal is split before b because b is a hex digit and would join the
    // escape.
    const QString broken = u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00);

    EXPECT_EQ(written(broken, JsonFormat::canonical()),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\"");
}

TEST(JsonWriter, streamsRecordsInTheirOwnKeyOrderThenUnknownKeys)
{
    const JSONObject unknown{{u"zeta"_s, JSONArray{1, true, nullptr}}, {u"alpha"_s, u"a/b"_s}};
    auto writeRecord = [&](JsonWriter& w) {
        w.beginObject();
        // An empty optional leaves out the key along with the value, so dualDialogue is in neither
        // output. What counts is whether a value is present: omitted holds false and is written.
        w.member(u"dualDialogue"_s, std::optional<QString>());
        w.member(u"id"_s, qint64(7));
        w.member(u"omitted"_s, std::optional<bool>(false));
        w.member(u"elementWidth"_s, std::optional<double>(12.0));
        w.key(u"type"_s).value(u"action"_s);
        w.member(u"text"_s, u"Hi/there"_s);
        for (auto it = unknown.cbegin(); it != unknown.cend(); ++it)
            w.member(it.key(), it.value());
        w.endObject();
    };
    // Streamed with scriptFile(), keys stay in the order of the calls. With canonical() they are
    // sorted, unknown keys among the known ones, so alpha moves to the front.
    JsonWriter pretty(JsonFormat::scriptFile());
    JsonWriter canonical(JsonFormat::canonical());

    writeRecord(pretty);
    writeRecord(canonical);

    EXPECT_EQ(pretty.finish().value().toStdString(),
              "{\n"
              "  \"id\" : 7,\n"
              "  \"omitted\" : false,\n"
              "  \"elementWidth\" : 12,\n"
              "  \"type\" : \"action\",\n"
              "  \"text\" : \"Hi/there\",\n"
              "  \"alpha\" : \"a/b\",\n"
              "  \"zeta\" : [\n"
              "    1,\n"
              "    true,\n"
              "    null\n"
              "  ]\n"
              "}\n");
    EXPECT_EQ(
        canonical.finish().value().toStdString(),
        R"({"alpha":"a\/b","elementWidth":12,"id":7,"omitted":false,"text":"Hi\/there","type":"action","zeta":[1,true,null]})");
}

TEST(JsonWriter, sortsStreamedObjectsAtEveryLevelLikeTrees)
{
    // Unlike scriptFile(), this format sorts streamed keys too, which makes the result comparable
    // with a tree. Inside the array y is written before x to show that sorting reaches inner
    // objects.
    JsonWriter w(JsonFormat{JsonFormat::Layout::Pretty, true, false});

    w.beginObject();
    w.key(u"z\U0001F600"_s)
        .beginArray()
        .value(1)
        .beginObject()
        .member(u"y"_s, 1)
        .member(u"x"_s, 2)
        .endObject()
        .endArray();
    w.member(u"z\uFFFF"_s, sample());
    w.key(u"m"_s).beginObject().endObject();
    w.endObject();
    const auto bytes = w.finish();

    ASSERT_TRUE(bytes.has_value());
    const JSONValue tree = JSONObject{
        {u"z\U0001F600"_s, JSONArray{1, JSONObject{{u"y"_s, 1}, {u"x"_s, 2}}}},
        {u"z\uFFFF"_s, sample()},
        {u"m"_s, JSONObject{}},
    };
    EXPECT_EQ(bytes->toStdString(), written(tree, JsonFormat::scriptFile()));
}

TEST(JsonWriter, writesIntegersAsIntegers)
{
    JsonWriter w(JsonFormat::canonical());

    w.beginArray().value(0).value(-12).value(std::numeric_limits<qint64>::min());
    // The largest quint64 shows that integers don't pass through a double, which would round it to
    // 18446744073709551616.
    w.value(std::numeric_limits<quint64>::max()).value(qsizetype(3)).value(uint(4)).endArray();

    EXPECT_EQ(w.finish().value().toStdString(), "[0,-12,-9223372036854775808,18446744073709551615,3,4]");
}

TEST(JsonWriter, failsTheWholeWriteOnANumberThatIsNotFinite)
{
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        const JSONValue tree = JSONObject{{u"a"_s, JSONArray{1, JSONObject{{u"b"_s, bad}}}}};
        JsonWriter streamed(JsonFormat::scriptFile());
        // Calls go on after the bad number, so the writer has to remember the error until
        // finish().
        streamed.beginObject().member(u"ok"_s, 1).member(u"bad"_s, bad).member(u"after"_s, 2).endObject();

        const auto fromTree = JsonWriter::write(tree, JsonFormat::scriptFile());
        const auto fromStream = streamed.finish();

        ASSERT_FALSE(fromTree.has_value());
        EXPECT_EQ(fromTree.error().code(), Code::NonFiniteNumber);
        EXPECT_EQ(fromTree.error().offset(), -1);
        EXPECT_FALSE(fromTree.error().text().isEmpty());
        ASSERT_FALSE(fromStream.has_value());
        EXPECT_EQ(fromStream.error().code(), Code::NonFiniteNumber);
    }
}

TEST(JsonWriter, refusesAKeyWrittenTwiceInOneObject)
{
    for (const JsonFormat format : {JsonFormat::scriptFile(), JsonFormat::canonical()}) {
        JsonWriter w(format);
        // The two titles have another key between them, so comparing with the previous key alone
        // isn't enough where keys keep their order.
        w.beginObject().member(u"title"_s, u"A"_s).member(u"author"_s, u"B"_s).member(u"title"_s, u"C"_s).endObject();

        const auto bytes = w.finish();

        ASSERT_FALSE(bytes.has_value());
        EXPECT_EQ(bytes.error().code(), Code::DuplicateKey);
        EXPECT_TRUE(bytes.error().text().contains(u"title"_s));
    }
}

TEST(JsonWriter, refusesCallsOutOfOrder)
{
    // The rules broken here: a member needs a key, an array takes none, a key needs a value before
    // the next key or the end, brackets must match and be closed, and a document is exactly one
    // value, so writing nothing fails too.
    const std::function<void(JsonWriter&)> misuses[] = {
        [](JsonWriter& w) { w.beginObject().value(1).endObject(); },
        [](JsonWriter& w) { w.beginArray().key(u"a"_s).value(1).endArray(); },
        [](JsonWriter& w) { w.beginObject().key(u"a"_s).endObject(); },
        [](JsonWriter& w) { w.beginObject().key(u"a"_s).key(u"b"_s); },
        [](JsonWriter& w) { w.beginObject().endArray(); },
        [](JsonWriter& w) { w.beginArray(); },
        [](JsonWriter& w) { w.value(1).value(2); },
        [](JsonWriter&) {},
    };
    for (const auto& misuse : misuses) {
        JsonWriter w;
        misuse(w);

        const auto bytes = w.finish();

        ASSERT_FALSE(bytes.has_value());
        EXPECT_EQ(bytes.error().code(), Code::MisusedWriter);
    }
}

TEST(JsonWriter, refusesNestingTheReaderWouldRefuse)
{
    // The empty array is level 1 and the loop adds defaultMaxDepth - 1 around it, so deepest is
    // exactly at the limit and the object around it one past.
    JSONValue deepest = JSONArray{};
    for (int i = 1; i < JsonReader::defaultMaxDepth; ++i)
        deepest = JSONArray{deepest};
    const JSONValue tooDeep = JSONObject{{u"a"_s, deepest}};
    JsonWriter streamed;
    // These arrays are never closed, which is a misuse by itself, but the depth error came first
    // and is the one reported.
    for (int i = 0; i < JsonReader::defaultMaxDepth + 1; ++i)
        streamed.beginArray();

    const auto bytes = JsonWriter::write(deepest, JsonFormat::canonical());

    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(JsonReader::read(*bytes), deepest);
    EXPECT_EQ(JsonWriter::write(tooDeep, JsonFormat::canonical()).error().code(), Code::NestingTooDeep);
    EXPECT_EQ(streamed.finish().error().code(), Code::NestingTooDeep);
}

TEST(JsonWriter, bothFormsReadBackAsTheSameValue)
{
    // 0.1 + 0.2 needs 17 digits to read back as the same double, and 5e-324 and
    // 1.7976931348623157e308 are the smallest and largest positive ones. The -0.0 in sample() is
    // written as 0, which still compares equal after reading.
    const JSONValue value = JSONObject{
        {u"sample"_s, sample()},
        {u"escapes"_s, escapes},
        {u"numbers"_s, JSONArray{0.1 + 0.2, 1e21, 1e-7, 5e-324, 1.7976931348623157e308, -123.0, 9007199254740993.0}},
        {u""_s, u""_s},
    };

    const auto pretty = JsonWriter::write(value, JsonFormat::scriptFile());
    const auto canonical = JsonWriter::write(value, JsonFormat::canonical());

    ASSERT_TRUE(pretty && canonical);
    EXPECT_EQ(JsonReader::read(*pretty), value);
    EXPECT_EQ(JsonReader::read(*canonical), value);
    EXPECT_EQ(JsonWriter::write(JsonReader::read(*pretty).value(), JsonFormat::canonical()), *canonical);
    EXPECT_EQ(JsonWriter::write(JsonReader::read(*pretty).value(), JsonFormat::scriptFile()), *pretty);
}
