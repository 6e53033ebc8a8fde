/*
 * Pins how single JSON values are taken off the wire: whole numbers, user ids, strings, flags and
 * nullable fields. The tests parse JSON text or build values directly, pass them by pointer to a
 * reader, and expect the exact value or nullopt. A field lookup feeds straight into a reader, so a
 * missing key comes out as nullopt.
 */
#include "service/NativeCollaborationWire.h"

#include "platform/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

namespace {

JSONValue collaborationWireJson(const std::string& text)
{
    auto value = JsonReader::read(QByteArrayView(text.data(), qsizetype(text.size())));
    EXPECT_TRUE(value.has_value()) << text;
    // A parse failure has already been recorded with its text by the check above; the default
    // value lets the remaining cases run.
    return value.value_or(JSONValue());
}

struct WholeCase {
    std::string json;
    qint64 minimum;
    std::optional<qint64> expected;
};

} // namespace

TEST(NativeCollaborationWire, wholeTakesOnlyExactIntegersInRange)
{
    // The value counts, not its spelling, so 3.0 and 3e0 are both 3. The minimum is inclusive. The
    // limit is 2^53 - 1 either side of zero: from 2^53 on, a double can't tell neighbouring
    // integers apart, so 9007199254740992 is refused.
    const WholeCase cases[] = {
        {"3", 0, 3},
        {"3.0", 0, 3},
        {"3e0", 0, 3},
        {"-0", 0, 0},
        {"3.5", 0, std::nullopt},
        {"\"3\"", 0, std::nullopt},
        {"true", 0, std::nullopt},
        {"false", 0, std::nullopt},
        {"null", 0, std::nullopt},
        {"-1", 0, std::nullopt},
        {"-1", -5, -1},
        {"0", 1, std::nullopt},
        {"1", 1, 1},
        {"9007199254740991", 0, 9007199254740991},
        {"-9007199254740991", -9007199254740991, -9007199254740991},
        {"9007199254740992", 0, std::nullopt},
        {"1e300", 0, std::nullopt},
        {"[]", 0, std::nullopt},
    };
    for (const WholeCase& c : cases) {
        const JSONValue value = collaborationWireJson(c.json);

        EXPECT_EQ(wire::whole(&value, c.minimum), c.expected) << c.json << " minimum " << c.minimum;
    }
    EXPECT_EQ(wire::whole(nullptr, 0), std::nullopt);
}

TEST(NativeCollaborationWire, userIdsMustBeComposed)
{
    const QString composed = u"us\u00e9r"_s;    // é as one code point
    const QString decomposed = u"use\u0301r"_s; // e + combining acute
    const QString noComposition = u"x\u0301"_s; // x + acute has no precomposed form: already NFC
    const JSONValue values[] = {JSONValue(composed),  JSONValue(decomposed), JSONValue(noComposition),
                                JSONValue(QString()), JSONValue(3),          JSONValue(nullptr)};

    EXPECT_EQ(wire::userId(&values[0]), composed);
    // A decomposed id is refused, not normalised: as a QString it would differ from the composed
    // id that looks the same.
    EXPECT_EQ(wire::userId(&values[1]), std::nullopt);
    EXPECT_EQ(wire::userId(&values[2]), noComposition);
    // An empty id is still a string to userId; only nonEmptyUserId turns it away.
    EXPECT_EQ(wire::userId(&values[3]), QString());
    EXPECT_EQ(wire::nonEmptyUserId(&values[3]), std::nullopt);
    EXPECT_EQ(wire::userId(&values[4]), std::nullopt);
    EXPECT_EQ(wire::userId(&values[5]), std::nullopt);
    EXPECT_EQ(wire::nonEmptyUserId(&values[0]), composed);
}

TEST(NativeCollaborationWire, stringsFlagsAndNullables)
{
    const JSONValue object = collaborationWireJson(R"({"s":"x","e":"","n":null,"t":true,"one":1})");
    const JSONObject& o = *object.as<JSONObject>();

    EXPECT_EQ(wire::nonEmptyString(wire::field(o, u"s"_s)), u"x"_s);
    EXPECT_EQ(wire::nonEmptyString(wire::field(o, u"e"_s)), std::nullopt);
    EXPECT_EQ(wire::boolean(wire::field(o, u"t"_s)), true);
    // The number 1 does not pass for true.
    EXPECT_EQ(wire::boolean(wire::field(o, u"one"_s)), std::nullopt);
    EXPECT_EQ(wire::boolean(wire::field(o, u"missing"_s)), std::nullopt);

    EXPECT_EQ(wire::nullableString(o, u"s"_s).state, wire::Nullable::State::text);
    EXPECT_EQ(wire::nullableString(o, u"e"_s).value(), QString());
    // An explicit null and a missing key are told apart: n gives null, while a missing key is
    // invalid, just like the number under "one".
    EXPECT_EQ(wire::nullableString(o, u"n"_s).state, wire::Nullable::State::null);
    EXPECT_EQ(wire::nullableString(o, u"missing"_s).state, wire::Nullable::State::invalid);
    EXPECT_EQ(wire::nullableString(o, u"one"_s).state, wire::Nullable::State::invalid);
}
