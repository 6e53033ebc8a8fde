/*
 * Checks how failed key reads are reported. A table pairs each stored value with a callback that
 * reads it, and lists the error kind and detail that the read must give. The loop runs each row at
 * an empty parent path and again under "meta", so the reported path is checked both as a bare key
 * and as a dotted one. A separate test covers a value that can't be opened as an object at all.
 */
#include "ModelTestSupport.h"

#include "model/ScriptFileFields.h"

#include <functional>

namespace {

using FieldsRead = std::function<std::optional<ScriptFileError>(const ScriptFileFields&, const QString& key)>;

// Drops the value type of a result, so that reads giving strings, integers, arrays or objects all
// fit the one FieldsRead signature.
template<typename T> std::optional<ScriptFileError> failureOf(const ScriptFileFields::Result<T>& result)
{
    // nullopt and an error share no common type, so the error is wrapped by hand and the
    // conditional can then convert nullopt to it.
    return result ? std::nullopt : std::optional<ScriptFileError>(result.error());
}

} // namespace

// The failures of the platform's field reads, in the script file's words and at the key's path.
TEST(ScriptFileFields, FailuresNameThePathAndTheExpectedKind)
{
    struct Case {
        const char* name;
        JSONValue field; // under "k"
        // Differs from "k" only in the absent row, which asks for a key the record does not have.
        QString key;     // the key read
        FieldsRead read;
        ScriptFileError::Kind kind;
        QString detail;
    };
    // Nothing is coerced: 1.5 and the text "1" both fail as integers, and 0 fails as a boolean. A
    // stored null counts as a missing key for the required reads, not as a wrong type.
    const Case cases[] = {
        {"string", 1, u"k"_s, [](auto& in, auto& key) { return failureOf(in.string(key)); },
         ScriptFileError::Kind::WrongType, u"expected a string"_s},
        {"optional string", true, u"k"_s, [](auto& in, auto& key) { return failureOf(in.optionalString(key)); },
         ScriptFileError::Kind::WrongType, u"expected a string"_s},
        {"integer", 1.5, u"k"_s, [](auto& in, auto& key) { return failureOf(in.integer(key)); },
         ScriptFileError::Kind::WrongType, u"expected a 64-bit integer"_s},
        {"optional integer", u"1"_s, u"k"_s, [](auto& in, auto& key) { return failureOf(in.optionalInteger(key)); },
         ScriptFileError::Kind::WrongType, u"expected a 64-bit integer"_s},
        {"boolean", 0, u"k"_s, [](auto& in, auto& key) { return failureOf(in.boolean(key)); },
         ScriptFileError::Kind::WrongType, u"expected a boolean"_s},
        {"optional boolean", u"no"_s, u"k"_s, [](auto& in, auto& key) { return failureOf(in.optionalBoolean(key)); },
         ScriptFileError::Kind::WrongType, u"expected a boolean"_s},
        {"array", JSONObject{}, u"k"_s, [](auto& in, auto& key) { return failureOf(in.array(key)); },
         ScriptFileError::Kind::WrongType, u"expected an array"_s},
        {"optional array", 2, u"k"_s, [](auto& in, auto& key) { return failureOf(in.optionalArray(key)); },
         ScriptFileError::Kind::WrongType, u"expected an array"_s},
        {"object", JSONArray{}, u"k"_s, [](auto& in, auto& key) { return failureOf(in.object(key)); },
         ScriptFileError::Kind::WrongType, u"expected an object"_s},
        {"null string", nullptr, u"k"_s, [](auto& in, auto& key) { return failureOf(in.string(key)); },
         ScriptFileError::Kind::MissingKey, u"required key is missing"_s},
        {"null integer", nullptr, u"k"_s, [](auto& in, auto& key) { return failureOf(in.integer(key)); },
         ScriptFileError::Kind::MissingKey, u"required key is missing"_s},
        {"null object", nullptr, u"k"_s, [](auto& in, auto& key) { return failureOf(in.object(key)); },
         ScriptFileError::Kind::MissingKey, u"required key is missing"_s},
        {"absent boolean", JSONValue(), u"absent"_s, [](auto& in, auto& key) { return failureOf(in.boolean(key)); },
         ScriptFileError::Kind::MissingKey, u"required key is missing"_s},
    };
    for (const Case& c : cases) {
        const JSONObject record{{u"k"_s, c.field}};
        for (const QString& path : {QString(), u"meta"_s}) {
            SCOPED_TRACE(std::string(c.name) + " at \"" + path.toStdString() + "\"");
            const ScriptFileFields in(record, path);

            const std::optional<ScriptFileError> error = c.read(in, c.key);

            // Fatal, because the checks below dereference the error.
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind, c.kind);
            EXPECT_EQ(error->detail, c.detail);
            // The dot appears only below a parent: reading "k" fails at "k" in the root record and
            // at "meta.k" under "meta".
            EXPECT_EQ(error->path, path.isEmpty() ? c.key : path + u"."_s + c.key);
        }
    }
}

TEST(ScriptFileFields, OpeningANonObjectIsAWrongTypeAtItsOwnPath)
{
    // The path given to open comes back with nothing appended, because the failure comes before a
    // key is read.
    const auto opened = ScriptFileFields::open(JSONArray{}, u"stats"_s);

    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, ScriptFileError::Kind::WrongType);
    EXPECT_EQ(opened.error().path, u"stats"_s);
    EXPECT_EQ(opened.error().detail, u"expected an object"_s);
}
