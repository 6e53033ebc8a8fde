/*
 * Follows a script note from its stored JSON object through the strict or the lenient reader to
 * the members it writes back. An unchanged note keeps the stored form of its keys, apart from
 * offsets and colours brought to their normal form, and defaults that were not stored are left out
 * after a strict read. The lenient reader takes a fallback id and creation time and sets values of
 * the wrong kind aside. Ids, their typed keys, equality and colours are covered as well.
 */
#include "ModelTestSupport.h"

#include "model/ScreenplayScriptNote.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// A fixed UTC time handed to the readers, so that the default creation time can be compared as
// exact text.
const QDateTime now = QDateTime(QDate(2024, 3, 4), QTime(10, 15, 0), Qt::UTC);

// The failed expectation does not stop the test, so a default note is returned in place of a value
// that is not there.
ScreenplayScriptNote decoded(const JSONObject& stored)
{
    auto note = ScreenplayScriptNote::read(stored, u"notes[0]"_s, now);
    EXPECT_TRUE(note.has_value()) << (note ? "" : note.error().describe().toStdString());
    return note.value_or(ScreenplayScriptNote());
}

// Gathers the members for comparison by content. The order they are written in is checked on
// members() directly.
JSONObject written(const ScreenplayScriptNote& note)
{
    JSONObject out;
    for (const auto& [key, value] : note.members())
        out.insert(key, value);
    return out;
}

// Upper-case digits and surrounding braces are refused, and the version digit is not looked at.
bool isLowerCaseUUID(const QString& text)
{
    static const QRegularExpression uuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    return uuid.match(text).hasMatch();
}

} // namespace

TEST(ScreenplayScriptNote, EmptyObjectTakesDefaultsAndIsWrittenEmptyAgain)
{
    const ScreenplayScriptNote note = decoded({});

    EXPECT_TRUE(isLowerCaseUUID(note.id()));
    EXPECT_EQ(note.elementId(), 1);
    EXPECT_EQ(note.offset(), 0);
    EXPECT_EQ(note.length(), 0);
    EXPECT_EQ(note.color(), u"#eb627b"_s);
    EXPECT_EQ(note.createdAt(), u"2024-03-04T10:15:00Z"_s);
    EXPECT_EQ(note.updatedAt(), note.createdAt());
    // The id and the times now have values, yet none of them is written: reading and saving an
    // untouched note must not add keys to the file.
    EXPECT_TRUE(note.members().isEmpty());
}

// What a note read and not changed writes back: the stored form of each key.
TEST(ScreenplayScriptNote, UnchangedNoteIsWrittenAsStored)
{
    struct Case {
        const char* name;
        JSONObject stored;
        JSONObject expected;
    };
    // What counts is whether the key was stored, not whether its value equals the default:
    // elementId 1 is written here because it was there. A boolean id likewise goes back as true,
    // although id() answers with a generated UUID.
    const Case cases[] = {
        {"numeric id and null title", object({{u"id"_s, 42}, {u"title"_s, nullptr}}),
         object({{u"id"_s, 42}, {u"title"_s, nullptr}})},
        {"boolean id stays", object({{u"id"_s, true}}), object({{u"id"_s, true}})},
        {"null id stays", object({{u"id"_s, nullptr}}), object({{u"id"_s, nullptr}})},
        {"negative offsets are written as 0", object({{u"offset"_s, -4}, {u"length"_s, -1}}),
         object({{u"offset"_s, 0}, {u"length"_s, 0}})},
        {"colour is written in canonical form", object({{u"color"_s, u"EB627B"_s}}),
         object({{u"color"_s, u"#eb627b"_s}})},
        {"null resolved stays null", object({{u"resolved"_s, nullptr}}), object({{u"resolved"_s, nullptr}})},
        {"unknown key comes back", object({{u"id"_s, u"n"_s}, {u"pinned"_s, true}}),
         object({{u"id"_s, u"n"_s}, {u"pinned"_s, true}})},
        {"explicit defaults stay explicit", object({{u"elementId"_s, 1}, {u"title"_s, u""_s}}),
         object({{u"elementId"_s, 1}, {u"title"_s, u""_s}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const ScreenplayScriptNote note = decoded(c.stored);

        EXPECT_EQ(JSONValue(written(note)), JSONValue(c.expected));
    }
}

TEST(ScreenplayScriptNote, MembersAreWrittenInCodingKeyOrderThenUnknownKeys)
{
    ScreenplayScriptNote note = decoded(object({{u"zeta"_s, 1}, {u"resolved"_s, true}, {u"id"_s, u"a"_s}}));
    note.setTitle(u"T"_s);

    QStringList keys;
    for (const auto& [key, value] : note.members())
        keys.append(key);

    // The title was set after reading but still takes its fixed place between id and resolved. The
    // unknown "zeta" moves to the end although it was listed first.
    EXPECT_EQ(keys, QStringList({u"id"_s, u"title"_s, u"resolved"_s, u"zeta"_s}));
}

TEST(ScreenplayScriptNote, ChangedFieldIsWrittenAndRevertedFieldIsOmittedAgain)
{
    ScreenplayScriptNote note = decoded({});

    note.setTitle(u"Fix this"_s);
    EXPECT_EQ(written(note), object({{u"title"_s, u"Fix this"_s}}));

    // Back at its default, and with no title key in the stored object, the title is omitted again.
    note.setTitle(QString());
    EXPECT_TRUE(note.members().isEmpty());
}

TEST(ScreenplayScriptNote, ChangedIdIsWrittenAsText)
{
    ScreenplayScriptNote note = decoded(object({{u"id"_s, 42}}));

    // Setting an id drops the stored number, so both the written value and the prefix of the typed
    // key change to text.
    note.setId(u"new"_s);

    EXPECT_EQ(written(note), object({{u"id"_s, u"new"_s}}));
    EXPECT_EQ(note.typedKey(), u"string:new"_s);
}

TEST(ScreenplayScriptNote, UnusableIdsGetFreshUUIDs)
{
    // The same stored value is read twice, which shows that the generated id is not derived from
    // it.
    for (const JSONValue& id : {JSONValue(nullptr), JSONValue(true), JSONValue(JSONArray{}), JSONValue(JSONObject{})}) {
        const ScreenplayScriptNote first = decoded(object({{u"id"_s, id}}));
        const ScreenplayScriptNote second = decoded(object({{u"id"_s, id}}));

        EXPECT_TRUE(isLowerCaseUUID(first.id()));
        EXPECT_NE(first.id(), second.id());
    }
}

TEST(ScreenplayScriptNote, StrictDecoderRefusesWrongKinds)
{
    // 3.5 is refused because an element id must be whole. Null is missing from this table because
    // the strict reader accepts it, as for title and resolved above.
    const std::pair<QString, JSONValue> cases[] = {
        {u"offset"_s, u"3"_s},     {u"title"_s, 5},         {u"elementId"_s, 3.5},
        {u"resolved"_s, u"yes"_s}, {u"createdAt"_s, false}, {u"length"_s, JSONArray{}},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key.toStdString());

        auto note = ScreenplayScriptNote::read(object({{key, value}}), u"notes[2]"_s, now);

        ASSERT_FALSE(note.has_value());
        EXPECT_EQ(note.error().kind, ScriptFileError::Kind::WrongType);
        EXPECT_EQ(note.error().path, u"notes[2]."_s + key);
    }
}

TEST(ScreenplayScriptNote, TypedKeys)
{
    ScreenplayScriptNote made;
    made.setId(u"note-1"_s);

    // id() gives the text 42 for a stored number, so it cannot tell that number from the text
    // "42". The prefix of the typed key keeps the two apart.
    EXPECT_EQ(decoded(object({{u"id"_s, 42}})).typedKey(), u"number:42"_s);
    EXPECT_EQ(decoded(object({{u"id"_s, 1.5}})).typedKey(), u"number:1.5"_s);
    EXPECT_EQ(decoded(object({{u"id"_s, u"note-1"_s}})).typedKey(), u"string:note-1"_s);
    EXPECT_EQ(made.typedKey(), u"string:note-1"_s);
    EXPECT_EQ(decoded(object({{u"id"_s, 42}})).id(), u"42"_s);
}

TEST(ScreenplayScriptNote, EqualityIgnoresStoredFormButNotUnknownKeys)
{
    // Numbers compare by value, so 1 and 1.0 under an unknown key are equal, and a null title
    // below equals a missing one. An unknown key on one side alone still makes the notes differ.
    EXPECT_EQ(decoded(object({{u"id"_s, u"a"_s}, {u"x"_s, 1}})), decoded(object({{u"id"_s, u"a"_s}, {u"x"_s, 1.0}})));
    EXPECT_EQ(decoded(object({{u"id"_s, u"a"_s}, {u"title"_s, nullptr}})), decoded(object({{u"id"_s, u"a"_s}})));
    EXPECT_NE(decoded(object({{u"id"_s, u"a"_s}, {u"x"_s, 1}})), decoded(object({{u"id"_s, u"a"_s}})));
    // Canonically equivalent titles are the same title.
    EXPECT_EQ(decoded(object({{u"id"_s, u"a"_s}, {u"title"_s, u"caf\u00e9"_s}})),
              decoded(object({{u"id"_s, u"a"_s}, {u"title"_s, u"cafe\u0301"_s}})));
}

TEST(ScreenplayScriptNote, LenientReaderMovesWrongKindsAsideAndWritesDefaults)
{
    struct Case {
        const char* name;
        JSONObject stored;
        JSONObject expectedUnknown;
        JSONObject expectedWritten;
    };
    // A key that was stored with an unusable value is written with its default, here an empty
    // title, while the odd value can be had from unknownFields(). The creation time appears in
    // each result because the lenient reader writes the fallback it was given.
    const Case cases[] = {
        {"title of the wrong kind", object({{u"id"_s, u"n"_s}, {u"title"_s, 5}}), object({{u"title"_s, 5}}),
         object({{u"id"_s, u"n"_s}, {u"title"_s, u""_s}, {u"createdAt"_s, u"T0"_s}})},
        {"null resolved", object({{u"id"_s, u"n"_s}, {u"resolved"_s, nullptr}}), object({{u"resolved"_s, nullptr}}),
         object({{u"id"_s, u"n"_s}, {u"createdAt"_s, u"T0"_s}, {u"resolved"_s, false}})},
        {"fractional element id", object({{u"id"_s, u"n"_s}, {u"elementId"_s, 3.5}}), object({{u"elementId"_s, 3.5}}),
         object({{u"id"_s, u"n"_s}, {u"elementId"_s, 1}, {u"createdAt"_s, u"T0"_s}})},
        {"element id beyond 2^53", object({{u"id"_s, u"n"_s}, {u"elementId"_s, 9007199254740992.0}}),
         object({{u"elementId"_s, 9007199254740992.0}}),
         object({{u"id"_s, u"n"_s}, {u"elementId"_s, 1}, {u"createdAt"_s, u"T0"_s}})},
        {"boolean id takes the fallback", object({{u"id"_s, false}}), object({{u"id"_s, false}}),
         object({{u"id"_s, 7}, {u"createdAt"_s, u"T0"_s}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        // 7 and T0 are the fallbacks for the id and the creation time. The 7 is written as a
        // number, as a stored numeric id would be.
        const ScreenplayScriptNote note = ScreenplayScriptNote::readLenient(c.stored, 7, u"T0"_s, now);

        EXPECT_EQ(JSONValue(note.unknownFields()), JSONValue(c.expectedUnknown));
        EXPECT_EQ(JSONValue(written(note)), JSONValue(c.expectedWritten));
    }
}

TEST(ScreenplayScriptNote, LenientReaderKeepsNonFiniteNumbersOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const JSONObject stored =
        object({{u"offset"_s, inf}, {u"extra"_s, JSONArray{1, nan}}, {u"kept"_s, 2}, {u"title"_s, u"Hi"_s}});

    // The fallback id is itself NaN, so it is passed over as well and a UUID is generated.
    const ScreenplayScriptNote note = ScreenplayScriptNote::readLenient(stored, nan, u"T0"_s, now);

    EXPECT_EQ(note.offset(), 0);
    EXPECT_EQ(note.title(), u"Hi"_s);
    EXPECT_TRUE(isLowerCaseUUID(note.id()));
    // Unlike a finite value of the wrong kind, the infinite offset is not set aside but dropped,
    // and the array goes as a whole because of the NaN in it.
    EXPECT_EQ(JSONValue(note.unknownFields()), JSONValue(object({{u"kept"_s, 2}})));
    for (const auto& [key, value] : note.members()) {
        const double* number = value.as<double>();
        // as<double>() gives a null pointer for a value that is not a number, and such members
        // pass.
        EXPECT_TRUE(!number || std::isfinite(*number)) << key.toStdString();
    }
}

TEST(ScreenplayScriptNote, NormalizedColors)
{
    // Twelve digits hold four for each channel, of which the first two are kept: FFFF 0000 0000
    // becomes ff 00 00. Hash signs are removed wherever they stand, so #12#34#56 reads as 123456.
    const std::pair<QString, QString> cases[] = {
        {u"  #EB627B\n"_s, u"#eb627b"_s},
        {u"eb627b"_s, u"#eb627b"_s},
        {u"##eb627b"_s, u"#eb627b"_s},
        {u"#FFFF00000000"_s, u"#ff0000"_s},
        {u"#eb627"_s, u"#eb627b"_s},
        {u"#ggg000"_s, u"#eb627b"_s},
        {u"red"_s, u"#eb627b"_s},
        {u""_s, u"#eb627b"_s},
        {u"#12#34#56"_s, u"#123456"_s},
        // Twelve characters that are not all hexadecimal digits are no colour: copied as they stand, they
        // would make a colour that is not one, which the next reading of the saved file turns into the
        // default.
        {u"#ZZZZ00000000"_s, u"#eb627b"_s},
        {u"#FFFF0000000G"_s, u"#eb627b"_s},
        {u"#FFFF0000root"_s, u"#eb627b"_s},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(ScreenplayScriptNote::normalizedColor(input), expected) << input.toStdString();
        // A colour read once reads the same again, as a saved file is read back.
        EXPECT_EQ(ScreenplayScriptNote::normalizedColor(expected), expected) << input.toStdString();
    }
}

TEST(ScreenplayScriptNote, ColorNamesAndFinalDraftForm)
{
    ScreenplayScriptNote red;
    ScreenplayScriptNote pure;
    pure.setColor(u"#ff0000"_s);

    EXPECT_EQ(ScreenplayScriptNote::colorName(u"#55B8E8"_s), u"Blue"_s);
    EXPECT_EQ(ScreenplayScriptNote::colorName(u"#123456"_s), u"Custom"_s);
    // An empty text normalizes to the default colour #eb627b, and that colour is named Red.
    EXPECT_EQ(ScreenplayScriptNote::colorName(QString()), u"Red"_s);
    EXPECT_EQ(ScreenplayScriptNote::colorChoices().size(), 12);
    // Each two-digit channel is written twice to fill four digits: EB, 62 and 7B become EBEB, 6262
    // and 7B7B. This is the form that normalizedColor shortens again.
    EXPECT_EQ(red.finalDraftColor(), u"#EBEB62627B7B"_s);
    EXPECT_EQ(pure.finalDraftColor(), u"#FFFF00000000"_s);
}
