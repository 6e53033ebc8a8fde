/*
 * Checks the typed readers that take a field out of a JSON object, through tables of rows with an
 * expected text. The readers return different types, so each outcome is turned into one string:
 * the value read, "nothing", or "missing" or "wrong" with the expected kind. A row names its
 * reader by an enumerator, readField calls that reader on the key "k", and fieldOutcome and the
 * shownValue overloads produce the string to compare. Separate tests cover numbers parsed from
 * text, plain lookups, parsing of whole objects, and records read by a function the caller
 * supplies.
 */
#include "JsonTestSupport.h"

#include "platform/JsonFields.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Values that JSON text can't express but a double built in code can hold; the integer readers
// must refuse them, while the number reader lets them through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// Doubles between 2^62 and 2^63 lie 1024 apart, so this is the direct neighbour below 2^63, which
// itself no longer fits.
constexpr double largestBelow2to63 = 0x1p63 - 1024; // the largest double that fits a qint64
// Up to this value, 9007199254740991, each whole number has a double of its own. From 2^53 on
// neighbours begin to merge: 2^53 + 1 is stored as 2^53.
constexpr double largestSafe = 0x1p53 - 1;
// A range of another caller's choosing, ends included, inside qint64's.
constexpr JsonFields::IntegerRange narrowRange{-9.2e18, 9.2e18};

// Lets a table row choose a reader as plain data, although the readers differ in result type. A
// new enumerator needs a case in readField, or its rows read as "?". SafeInteger and NarrowInteger
// use the same reader as Integer with another range.
enum class FieldRead {
    String,
    OptionalString,
    Integer,
    OptionalInteger,
    SafeInteger,
    NarrowInteger,
    Number,
    OptionalNumber,
    Boolean,
    OptionalBoolean,
    Array,
    OptionalArray,
    Object,
    Strings,
    Integers,
};

// Gives the word that ends a "missing" or "wrong" outcome. The switch has no default, so compilers
// that check enum switches can point out a new enumerator; the "?" after it matches no expected
// text in the tables.
QString expectedKindName(JsonFieldError::Expected expected)
{
    switch (expected) {
    case JsonFieldError::Expected::String:
        return u"string"_s;
    case JsonFieldError::Expected::Integer:
        return u"integer"_s;
    case JsonFieldError::Expected::Number:
        return u"number"_s;
    case JsonFieldError::Expected::Boolean:
        return u"boolean"_s;
    case JsonFieldError::Expected::Array:
        return u"array"_s;
    case JsonFieldError::Expected::Object:
        return u"object"_s;
    case JsonFieldError::Expected::Strings:
        return u"strings"_s;
    case JsonFieldError::Expected::Integers:
        return u"integers"_s;
    case JsonFieldError::Expected::Record:
        return u"record"_s;
    }
    return u"?"_s;
}

// Writing can fail, for which "?" stands in, so a failed write shows up as a mismatch in the row
// instead of dereferencing an empty result.
QString compactJson(const JSONValue& value)
{
    const auto bytes = JsonWriter::write(value, JsonFormat{JsonFormat::Layout::Compact, true, false});
    return bytes ? QString::fromUtf8(*bytes) : u"?"_s;
}

// Strings are shown as JSON, quotes included, so the string "3" can't be taken for the integer 3,
// nor an empty string for no output.
QString shownValue(const QString& s)
{
    return compactJson(s);
}
QString shownValue(qint64 n)
{
    return QString::number(n);
}
// Seventeen significant digits are enough to tell any two doubles apart, while short values stay
// short: 0.25 shows as 0.25. Infinity and not-a-number come out as "inf" and "nan", as the table
// expects.
QString shownValue(double d)
{
    return QString::number(d, 'g', 17);
}
QString shownValue(bool b)
{
    return b ? u"true"_s : u"false"_s;
}
// Round brackets without quotes mark a list already converted to C++ values. ["a","b"] read as
// strings shows as (a,b), while the same field read as an array would show as JSON.
QString shownValue(const QStringList& list)
{
    return u"("_s + list.join(u',') + u")"_s;
}
// Needed as an overload of its own: a pointer converts to bool, so without it the array would show
// as "true". A null pointer gives the same word as an empty optional.
QString shownValue(const JSONArray* array)
{
    return array ? compactJson(*array) : u"nothing"_s;
}
QString shownValue(const JSONObject* object)
{
    return object ? compactJson(*object) : u"nothing"_s;
}

// Converts the numbers to text and reuses the string list form, so 1, 2.0 and -3 read as integers
// show as (1,2,-3).
QString shownValue(const QList<qint64>& list)
{
    QStringList texts;
    for (qint64 n : list)
        texts.append(QString::number(n));
    return shownValue(texts);
}

// Unwraps the optional and lets overload resolution pick the form for the value inside. The
// overloads have to be declared above this template, because for plain types such as qint64 or
// bool a call in a template finds only those visible at its definition.
template<typename T> QString shownValue(const std::optional<T>& value)
{
    return value ? shownValue(*value) : u"nothing"_s;
}

// The value read, "nothing" for an empty optional, or "missing …" / "wrong …" with what was expected.
template<typename T> QString fieldOutcome(const JsonFields::Result<T>& result)
{
    // Success is tested first because error() may only be called on a result that holds no value.
    if (result)
        return shownValue(*result);
    const JsonFieldError& error = result.error();
    // The rows use the key "k" throughout, so an error that names another key, or none, gives a
    // text that no row expects. The check therefore applies to each failing row without a column
    // for it.
    if (error.key != u"k"_s)
        return u"error under key "_s + error.key;
    const QString kind = error.kind == JsonFieldError::Kind::Missing ? u"missing "_s : u"wrong "_s;
    return kind + expectedKindName(error.expected);
}

// Turns the enumerator into the actual call. The return types meet only in fieldOutcome, which
// reduces them to a QString.
QString readField(FieldRead read, const JSONObject& o)
{
    const QString k = u"k"_s;
    switch (read) {
    case FieldRead::String:
        return fieldOutcome(JsonFields::string(o, k));
    case FieldRead::OptionalString:
        return fieldOutcome(JsonFields::optionalString(o, k));
    case FieldRead::Integer:
        return fieldOutcome(JsonFields::integer(o, k));
    case FieldRead::OptionalInteger:
        return fieldOutcome(JsonFields::optionalInteger(o, k));
    case FieldRead::SafeInteger:
        // The range replaces the default one, so 2^53 is wrong here although plain Integer would
        // accept it.
        return fieldOutcome(JsonFields::integer(o, k, JsonFields::IntegerRange::safe()));
    case FieldRead::NarrowInteger:
        // The ends belong to the range: 9.2e18 is read, and 9.2e18 + 1024, the next double, is
        // wrong even though it still fits a qint64.
        return fieldOutcome(JsonFields::integer(o, k, narrowRange));
    case FieldRead::Number:
        return fieldOutcome(JsonFields::number(o, k));
    case FieldRead::OptionalNumber:
        return fieldOutcome(JsonFields::optionalNumber(o, k));
    case FieldRead::Boolean:
        return fieldOutcome(JsonFields::boolean(o, k));
    case FieldRead::OptionalBoolean:
        return fieldOutcome(JsonFields::optionalBoolean(o, k));
    case FieldRead::Array:
        return fieldOutcome(JsonFields::array(o, k));
    case FieldRead::OptionalArray:
        return fieldOutcome(JsonFields::optionalArray(o, k));
    case FieldRead::Object:
        return fieldOutcome(JsonFields::object(o, k));
    case FieldRead::Strings:
        return fieldOutcome(JsonFields::strings(o, k));
    case FieldRead::Integers:
        return fieldOutcome(JsonFields::integers(o, k));
    }
    return u"?"_s;
}

// One reading: which reader, what stands under "k", and the text it must give. An empty field
// leaves the key out, while nullptr stores a JSON null; the readers treat the two alike, but the
// tables must be able to say both.
struct FieldCase {
    const char* name;
    FieldRead read;
    std::optional<JSONValue> field; // under "k"; nothing leaves the key out
    QString expected;
};

// The table is built on the first call and kept for the rest of the run, so no JSON values are
// made during static initialisation and the returned reference stays valid.
const std::vector<FieldCase>& fieldCases()
{
    // Absent and null are "missing" for a required reader and "nothing" for an optional one; a
    // value of another kind is "wrong" for both. Nothing is converted: 1 is no boolean and "3" no
    // integer. Integers must be whole and in range: -2^63 is a double and fits, 2^63 does not, and
    // below -2^63 the next double is 2048 away. In a list, one unfit element makes the whole field
    // wrong, while an empty list is fine.
    static const std::vector<FieldCase> all{
        {"string", FieldRead::String, u"a"_s, uR"("a")"_s},
        {"empty string", FieldRead::String, u""_s, uR"("")"_s},
        {"string absent", FieldRead::String, std::nullopt, u"missing string"_s},
        {"string null", FieldRead::String, nullptr, u"missing string"_s},
        {"string given a number", FieldRead::String, 3, u"wrong string"_s},
        {"string given a boolean", FieldRead::String, true, u"wrong string"_s},
        {"string given an array", FieldRead::String, JSONArray{u"a"_s}, u"wrong string"_s},
        {"string given an object", FieldRead::String, JSONObject{}, u"wrong string"_s},
        {"optional string", FieldRead::OptionalString, u"a"_s, uR"("a")"_s},
        {"optional string absent", FieldRead::OptionalString, std::nullopt, u"nothing"_s},
        {"optional string null", FieldRead::OptionalString, nullptr, u"nothing"_s},
        {"optional string given a number", FieldRead::OptionalString, 3, u"wrong string"_s},
        {"optional string given a boolean", FieldRead::OptionalString, false, u"wrong string"_s},

        {"integer", FieldRead::Integer, 3, u"3"_s},
        {"negative integer", FieldRead::Integer, -42, u"-42"_s},
        {"minus zero reads as zero", FieldRead::Integer, -0.0, u"0"_s},
        {"integer absent", FieldRead::Integer, std::nullopt, u"missing integer"_s},
        {"integer null", FieldRead::Integer, nullptr, u"missing integer"_s},
        {"integer with a fraction", FieldRead::Integer, 3.5, u"wrong integer"_s},
        {"integer smaller than one", FieldRead::Integer, 1e-300, u"wrong integer"_s},
        {"integer given as a string", FieldRead::Integer, u"3"_s, u"wrong integer"_s},
        {"integer given a boolean", FieldRead::Integer, true, u"wrong integer"_s},
        {"integer given an array", FieldRead::Integer, JSONArray{3}, u"wrong integer"_s},
        {"lowest qint64", FieldRead::Integer, -0x1p63, u"-9223372036854775808"_s},
        {"largest double below 2^63", FieldRead::Integer, largestBelow2to63, u"9223372036854774784"_s},
        {"2^63 overflows qint64", FieldRead::Integer, 0x1p63, u"wrong integer"_s},
        {"next double below -2^63", FieldRead::Integer, -0x1p63 - 2048, u"wrong integer"_s},
        {"huge integer", FieldRead::Integer, 1e300, u"wrong integer"_s},
        {"infinity as an integer", FieldRead::Integer, infinity, u"wrong integer"_s},
        {"minus infinity as an integer", FieldRead::Integer, -infinity, u"wrong integer"_s},
        {"not a number as an integer", FieldRead::Integer, notANumber, u"wrong integer"_s},
        {"optional integer", FieldRead::OptionalInteger, 7, u"7"_s},
        {"optional integer absent", FieldRead::OptionalInteger, std::nullopt, u"nothing"_s},
        {"optional integer null", FieldRead::OptionalInteger, nullptr, u"nothing"_s},
        {"optional integer with a fraction", FieldRead::OptionalInteger, 0.5, u"wrong integer"_s},
        {"optional integer given as a string", FieldRead::OptionalInteger, u"7"_s, u"wrong integer"_s},
        {"optional integer beyond qint64", FieldRead::OptionalInteger, 1e19, u"wrong integer"_s},
        {"largest safe integer", FieldRead::SafeInteger, largestSafe, u"9007199254740991"_s},
        {"lowest safe integer", FieldRead::SafeInteger, -largestSafe, u"-9007199254740991"_s},
        {"2^53 is not safe", FieldRead::SafeInteger, 0x1p53, u"wrong integer"_s},
        {"-2^53 is not safe", FieldRead::SafeInteger, -0x1p53, u"wrong integer"_s},
        {"safe integer with a fraction", FieldRead::SafeInteger, 0.5, u"wrong integer"_s},
        {"upper end of a narrow range", FieldRead::NarrowInteger, 9.2e18, u"9200000000000000000"_s},
        {"lower end of a narrow range", FieldRead::NarrowInteger, -9.2e18, u"-9200000000000000000"_s},
        {"next double above a narrow range", FieldRead::NarrowInteger, 9.2e18 + 1024, u"wrong integer"_s},
        {"next double below a narrow range", FieldRead::NarrowInteger, -9.2e18 - 1024, u"wrong integer"_s},
        {"qint64 beyond a narrow range", FieldRead::NarrowInteger, largestBelow2to63, u"wrong integer"_s},

        {"number", FieldRead::Number, 1.5, u"1.5"_s},
        {"whole number", FieldRead::Number, 2, u"2"_s},
        {"number absent", FieldRead::Number, std::nullopt, u"missing number"_s},
        {"number null", FieldRead::Number, nullptr, u"missing number"_s},
        {"number given as a string", FieldRead::Number, u"1.5"_s, u"wrong number"_s},
        {"number given a boolean", FieldRead::Number, false, u"wrong number"_s},
        {"infinity made in code passes as a number", FieldRead::Number, infinity, u"inf"_s},
        {"not a number made in code passes as a number", FieldRead::Number, notANumber, u"nan"_s},
        {"optional number", FieldRead::OptionalNumber, 0.25, u"0.25"_s},
        {"optional number absent", FieldRead::OptionalNumber, std::nullopt, u"nothing"_s},
        {"optional number null", FieldRead::OptionalNumber, nullptr, u"nothing"_s},
        {"optional number given as a string", FieldRead::OptionalNumber, u"x"_s, u"wrong number"_s},

        {"true", FieldRead::Boolean, true, u"true"_s},
        {"false", FieldRead::Boolean, false, u"false"_s},
        {"boolean absent", FieldRead::Boolean, std::nullopt, u"missing boolean"_s},
        {"boolean null", FieldRead::Boolean, nullptr, u"missing boolean"_s},
        {"boolean given zero", FieldRead::Boolean, 0, u"wrong boolean"_s},
        {"boolean given one", FieldRead::Boolean, 1, u"wrong boolean"_s},
        {"boolean given as a string", FieldRead::Boolean, u"true"_s, u"wrong boolean"_s},
        {"optional boolean", FieldRead::OptionalBoolean, false, u"false"_s},
        {"optional boolean absent", FieldRead::OptionalBoolean, std::nullopt, u"nothing"_s},
        {"optional boolean null", FieldRead::OptionalBoolean, nullptr, u"nothing"_s},
        {"optional boolean given one", FieldRead::OptionalBoolean, 1, u"wrong boolean"_s},

        {"array", FieldRead::Array, JSONArray{1, u"a"_s, nullptr}, uR"([1,"a",null])"_s},
        {"empty array", FieldRead::Array, JSONArray{}, u"[]"_s},
        {"array absent", FieldRead::Array, std::nullopt, u"missing array"_s},
        {"array null", FieldRead::Array, nullptr, u"missing array"_s},
        {"array given an object", FieldRead::Array, JSONObject{}, u"wrong array"_s},
        {"array given as a string", FieldRead::Array, u"[]"_s, u"wrong array"_s},
        {"optional array", FieldRead::OptionalArray, JSONArray{2}, u"[2]"_s},
        {"optional array absent", FieldRead::OptionalArray, std::nullopt, u"nothing"_s},
        {"optional array null", FieldRead::OptionalArray, nullptr, u"nothing"_s},
        {"optional array given an object", FieldRead::OptionalArray, JSONObject{}, u"wrong array"_s},

        {"object", FieldRead::Object, JSONObject{{u"a"_s, 1}}, uR"({"a":1})"_s},
        {"empty object", FieldRead::Object, JSONObject{}, u"{}"_s},
        {"object absent", FieldRead::Object, std::nullopt, u"missing object"_s},
        {"object null", FieldRead::Object, nullptr, u"missing object"_s},
        {"object given an array", FieldRead::Object, JSONArray{}, u"wrong object"_s},
        {"object given as a string", FieldRead::Object, u"{}"_s, u"wrong object"_s},

        {"strings", FieldRead::Strings, JSONArray{u"a"_s, u"b"_s}, u"(a,b)"_s},
        {"no strings", FieldRead::Strings, JSONArray{}, u"()"_s},
        {"strings absent", FieldRead::Strings, std::nullopt, u"missing strings"_s},
        {"strings null", FieldRead::Strings, nullptr, u"missing strings"_s},
        {"strings with a number among them", FieldRead::Strings, JSONArray{u"a"_s, 1}, u"wrong strings"_s},
        {"strings with a null among them", FieldRead::Strings, JSONArray{nullptr}, u"wrong strings"_s},
        {"strings given one string", FieldRead::Strings, u"a"_s, u"wrong strings"_s},
        {"integers", FieldRead::Integers, JSONArray{1, 2.0, -3}, u"(1,2,-3)"_s},
        {"no integers", FieldRead::Integers, JSONArray{}, u"()"_s},
        {"integers null", FieldRead::Integers, nullptr, u"missing integers"_s},
        {"integers with a fraction among them", FieldRead::Integers, JSONArray{1, 1.5}, u"wrong integers"_s},
        {"integers beyond qint64", FieldRead::Integers, JSONArray{1e19}, u"wrong integers"_s},
        {"integers given as strings", FieldRead::Integers, JSONArray{u"1"_s}, u"wrong integers"_s},
        {"integers given one integer", FieldRead::Integers, 1, u"wrong integers"_s},
    };
    return all;
}

} // namespace

TEST(JsonFields, readsEachKindPresentMissingNullOfTheWrongKindAndAtItsEdges)
{
    for (const FieldCase& c : fieldCases()) {
        // The unrelated key keeps the object from being empty, so an absent "k" has to be missed
        // by name and not because there is nothing to search.
        JSONObject o{{u"other"_s, u"x"_s}};
        if (c.field)
            o.insert(u"k"_s, *c.field);

        const QString result = readField(c.read, o);

        // EXPECT lets the remaining rows run after a mismatch, and the row name tells which
        // reading failed.
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST(JsonFields, integersWrittenWithAFractionOrAnExponentReadWhenWhole)
{
    // Here the value passes through the parser first. How a number is spelled doesn't matter, only
    // its double: 2.5e1 is 25 and reads as an integer, 3.5 does not. 9223372036854775807 rounds up
    // to 2^63 and is out of range, whereas -9223372036854775808 is exactly -2^63 and is read.
    const struct {
        const char* text;
        QString expected;
    } rows[] = {
        {R"({"k":3})", u"3"_s},
        {R"({"k":3.0})", u"3"_s},
        {R"({"k":-0})", u"0"_s},
        {R"({"k":1e2})", u"100"_s},
        {R"({"k":2.5e1})", u"25"_s},
        {R"({"k":3.5})", u"wrong integer"_s},
        {R"({"k":"3"})", u"wrong integer"_s},
        {R"({"k":9223372036854775807})", u"wrong integer"_s}, // the nearest double is 2^63
        {R"({"k":-9223372036854775808})", u"-9223372036854775808"_s},
    };
    for (const auto& row : rows) {
        const auto o = JsonFields::parsedObject(QByteArrayView(row.text));
        // A text that doesn't parse ends the test here, before the empty result could be
        // dereferenced below.
        ASSERT_TRUE(o) << row.text;

        EXPECT_EQ(readField(FieldRead::Integer, *o), row.expected) << row.text;
    }
}

TEST(JsonFields, lookupsTellAbsentFromNull)
{
    // The three lookups differ on a null value. find returns a pointer to it, present returns no
    // pointer for it, just as for an absent key, and member returns an optional that holds the
    // JSON null.
    const JSONObject o{{u"null"_s, nullptr}, {u"one"_s, 1}};

    EXPECT_EQ(JsonFields::find(o, u"absent"_s), nullptr);
    ASSERT_NE(JsonFields::find(o, u"null"_s), nullptr);
    EXPECT_TRUE(JsonFields::find(o, u"null"_s)->isNull());
    // Comparing addresses shows that find points at the value inside the object and makes no copy.
    // Such a pointer is good only while the object lives and isn't changed.
    EXPECT_EQ(JsonFields::find(o, u"one"_s), &*o.constFind(u"one"_s));
    EXPECT_EQ(JsonFields::present(o, u"absent"_s), nullptr);
    EXPECT_EQ(JsonFields::present(o, u"null"_s), nullptr);
    EXPECT_EQ(JsonFields::present(o, u"one"_s), &*o.constFind(u"one"_s));
    EXPECT_EQ(JsonFields::member(o, u"absent"_s), std::nullopt);
    // The optional on the right is not empty: it contains a JSON null, which differs from the
    // std::nullopt of an absent key.
    EXPECT_EQ(JsonFields::member(o, u"null"_s), std::optional<JSONValue>(nullptr));
    EXPECT_EQ(JsonFields::member(o, u"one"_s), std::optional<JSONValue>(1));
}

TEST(JsonFields, parsedObjectTakesJsonTextOfAnObjectOnly)
{
    // Valid JSON of another kind, such as [] or a string that contains {}, gives the same empty
    // result as broken text. Content after the object and a trailing comma count as broken, so a
    // caller can't tell from the result why it was refused.
    const struct {
        const char* bytes;
        std::optional<JSONObject> expected;
    } rows[] = {
        {R"({"a":1})", JSONObject{{u"a"_s, 1}}},
        {"{}", JSONObject{}},
        {"[]", std::nullopt},
        {"\"{}\"", std::nullopt},
        {"null", std::nullopt},
        {"", std::nullopt},
        {"{} {}", std::nullopt},
        {"{\"a\":1,}", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(JsonFields::parsedObject(QByteArrayView(row.bytes)), row.expected) << row.bytes;
}

TEST(JsonFields, recordsAreReadByTheirOwnReader)
{
    // A record here is an object with a boolean "ok" that is true.
    const auto readOK = [](const JSONValue& value) -> std::optional<bool> {
        // as gives a null pointer when the value is no object, which is how the row with 1 is
        // refused.
        const JSONObject* o = value.as<JSONObject>();
        // The default error only fills the failing branch so that both have a common type; nothing
        // reads it, since the next line asks just for success and the value.
        const auto ok = o ? JsonFields::boolean(*o, u"ok"_s) : std::unexpected(JsonFieldError{});
        // A reader refuses a record by returning an empty optional. The first test guards against
        // a failed read, the second against an "ok" that is present but false.
        return ok && *ok ? std::optional<bool>(true) : std::nullopt;
    };
    // The two expected texts differ only for absent and null. A record that is there but refused
    // is wrong even when it is optional, so {"ok":false} is never passed off as "nothing".
    const struct {
        const char* name;
        std::optional<JSONValue> field;
        QString required;
        QString optional;
    } rows[] = {
        {"accepted", JSONObject{{u"ok"_s, true}}, u"true"_s, u"true"_s},
        {"absent", std::nullopt, u"missing record"_s, u"nothing"_s},
        {"null", nullptr, u"missing record"_s, u"nothing"_s},
        {"refused by its reader", JSONObject{{u"ok"_s, false}}, u"wrong record"_s, u"wrong record"_s},
        {"not an object", 1, u"wrong record"_s, u"wrong record"_s},
    };
    for (const auto& row : rows) {
        JSONObject o;
        if (row.field)
            o.insert(u"k"_s, *row.field);

        // The caller's error names the field "k" with the kind "record"; what the reader disliked
        // inside the record doesn't appear in it.
        const QString required = fieldOutcome(JsonFields::record(o, u"k"_s, readOK));
        const QString optional = fieldOutcome(JsonFields::optionalRecord(o, u"k"_s, readOK));

        EXPECT_EQ(required, row.required) << row.name;
        EXPECT_EQ(optional, row.optional) << row.name;
    }
}
