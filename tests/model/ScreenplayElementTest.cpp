/*
 * Pins down how a script element and the script's metadata are taken out of JSON objects and
 * compared. The strict reader answers with an element or with an error that carries a kind and a
 * path, while the lenient one falls back to defaults and moves values of the wrong kind into the
 * unknown fields. Numbers that are not finite are refused by the lenient reader and by the setter
 * tried here. The last test holds equalElements to the answer that the lists' own equality gives.
 */
#include "ModelTestSupport.h"

#include "model/QuirewellMetadata.h"
#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementLines.h"

#include <limits>

TEST(ScreenplayElement, StrictReaderKeepsUnknownKeysAndTreatsNullAsAbsent)
{
    const JSONObject stored = object({{u"id"_s, 4},
                                      {u"type"_s, u"made-up"_s},
                                      {u"text"_s, u"Hi"_s},
                                      {u"omitted"_s, nullptr},
                                      {u"mood"_s, u"grim"_s},
                                      {u"revised"_s, false}});

    auto element = ScreenplayElement::read(stored, u"elements[0]"_s);

    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(element->id(), 4);
    EXPECT_EQ(element->typeName(), u"made-up"_s);
    EXPECT_FALSE(element->omitted().has_value());
    EXPECT_EQ(element->revised(), false);
    // The null under "omitted" leaves no trace here: it counts as absent, not as an unknown value
    // to carry along.
    EXPECT_EQ(JSONValue(element->unknownFields()), JSONValue(object({{u"mood"_s, u"grim"_s}})));
}

TEST(ScreenplayElement, StrictReaderRefusals)
{
    // Each case changes one key of this object, so the path in the error has to name that key. The
    // empty text counts as present.
    const JSONObject base = object({{u"id"_s, 1}, {u"type"_s, u"action"_s}, {u"text"_s, u""_s}});
    struct Case {
        QString key;
        JSONValue value; // a missing value removes the key
        bool remove;
        ScriptFileError::Kind kind;
    };
    // An id of 1.5 is a number but not a whole one, so it is the wrong type. A null type is
    // reported as missing, since null stands for absent.
    const Case cases[] = {
        {u"omitted"_s, u"yes"_s, false, ScriptFileError::Kind::WrongType},
        {u"id"_s, 1.5, false, ScriptFileError::Kind::WrongType},
        {u"id"_s, u"1"_s, false, ScriptFileError::Kind::WrongType},
        {u"elementWidth"_s, true, false, ScriptFileError::Kind::WrongType},
        {u"sceneNumber"_s, 12, false, ScriptFileError::Kind::WrongType},
        {u"text"_s, {}, true, ScriptFileError::Kind::MissingKey},
        {u"type"_s, nullptr, false, ScriptFileError::Kind::MissingKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        JSONObject stored = base;
        if (c.remove)
            stored.remove(c.key);
        else
            stored.insert(c.key, c.value);

        auto element = ScreenplayElement::read(stored, u"elements[9]"_s);

        ASSERT_FALSE(element.has_value());
        EXPECT_EQ(element.error().kind, c.kind);
        // The reader puts the path it was given, a dot and the key together, as in
        // "elements[9].id".
        EXPECT_EQ(element.error().path, u"elements[9]."_s + c.key);
    }
}

TEST(ScreenplayElement, LenientReaderRefusesElementsWithoutUsableId)
{
    // 9007199254740992 is 2^53, where a double stops telling neighbouring integers apart: 2^53 + 1
    // rounds to the same value. The id is therefore refused there, while one less in magnitude
    // still passes, as the negative id below shows.
    const JSONObject refused[] = {
        {},
        object({{u"type"_s, u"action"_s}}),
        object({{u"id"_s, u"7"_s}}),
        object({{u"id"_s, 1.5}}),
        object({{u"id"_s, 9007199254740992.0}}),
        object({{u"id"_s, std::numeric_limits<double>::infinity()}}),
    };
    for (const JSONObject& stored : refused)
        EXPECT_FALSE(ScreenplayElement::readLenient(stored).has_value()) << testing::PrintToString(JSONValue(stored));

    EXPECT_EQ(ScreenplayElement::readLenient(object({{u"id"_s, -9007199254740991.0}}))->id(), -9007199254740991LL);
}

TEST(ScreenplayElement, LenientReaderDefaultsAndCarriesOddValues)
{
    auto plain = ScreenplayElement::readLenient(object({{u"id"_s, 3}}));
    auto odd = ScreenplayElement::readLenient(
        object({{u"id"_s, 3}, {u"type"_s, 4}, {u"omitted"_s, u"yes"_s}, {u"glow"_s, true}}));
    // 3.0 is written as a fraction but holds a whole number, so it is a usable id.
    auto whole = ScreenplayElement::readLenient(object({{u"id"_s, 3.0}, {u"text"_s, u"Hi"_s}}));

    ASSERT_TRUE(plain && odd && whole);
    EXPECT_EQ(*plain, ScreenplayElement(3, u"action"_s, QString()));
    EXPECT_EQ(odd->typeName(), u"action"_s);
    EXPECT_FALSE(odd->omitted().has_value());
    // The 4 stored as type survives under its own key although typeName() answers "action", so the
    // default does not destroy what was stored.
    EXPECT_EQ(JSONValue(odd->unknownFields()),
              JSONValue(object({{u"type"_s, 4}, {u"omitted"_s, u"yes"_s}, {u"glow"_s, true}})));
    EXPECT_EQ(whole->id(), 3);
    EXPECT_EQ(whole->text(), u"Hi"_s);
}

TEST(ScreenplayElement, NonFiniteNumbersNeverEnterAnElement)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN is dropped outright instead of going to the unknown fields, and one nested inside
    // "extra" takes that whole value with it. The finite indent beside them is still read.
    auto read = ScreenplayElement::readLenient(object(
        {{u"id"_s, 1}, {u"elementWidth"_s, nan}, {u"indentLeft"_s, 2.5}, {u"extra"_s, object({{u"v"_s, nan}})}}));
    ScreenplayElement set(1, u"action"_s, QString());
    set.setIndentLeft(1.0);

    // A refused number makes the setter return false and leaves the earlier 1.0 in place. Passing
    // nullopt is no such failure and returns true.
    const bool stored = set.setIndentLeft(-std::numeric_limits<double>::infinity());

    ASSERT_TRUE(read);
    EXPECT_FALSE(read->elementWidth().has_value());
    EXPECT_EQ(read->indentLeft(), 2.5);
    EXPECT_TRUE(read->unknownFields().isEmpty());
    EXPECT_FALSE(stored);
    EXPECT_EQ(set.indentLeft(), 1.0);
    EXPECT_TRUE(set.setElementWidth(std::nullopt));
}

TEST(ScreenplayElement, Equality)
{
    // The two spellings of é, one code point or e with a combining accent, are canonically
    // equivalent and must compare equal.
    ScreenplayElement a(1, u"action"_s, u"caf\u00e9"_s);
    ScreenplayElement decomposed(1, u"action"_s, u"cafe\u0301"_s);
    ScreenplayElement omittedFalse = a;
    // A flag set to false is not the same as a flag left unset, so this alone makes the elements
    // differ.
    omittedFalse.setOmitted(false);
    ScreenplayElement extra = a;
    extra.setUnknownFields(object({{u"k"_s, 1}}));

    EXPECT_EQ(a, decomposed);
    EXPECT_NE(a, omittedFalse);
    EXPECT_NE(a, extra);
    EXPECT_NE(a, ScreenplayElement(2, u"action"_s, u"caf\u00e9"_s));
}

TEST(QuirewellMetadata, LenientReader)
{
    const QuirewellMetadata empty = QuirewellMetadata::readLenient({});
    // A title of the wrong kind gives way to the default and stays among the unknown fields, while
    // the author, once read, is not repeated there.
    const QuirewellMetadata odd =
        QuirewellMetadata::readLenient(object({{u"title"_s, 12}, {u"author"_s, u"A"_s}, {u"x"_s, true}}));

    EXPECT_EQ(empty.title, u"Untitled Screenplay"_s);
    EXPECT_FALSE(empty.author || empty.company);
    EXPECT_TRUE(empty.unknownFields.isEmpty());
    EXPECT_EQ(odd.title, u"Untitled Screenplay"_s);
    EXPECT_EQ(odd.author, u"A"_s);
    EXPECT_EQ(JSONValue(odd.unknownFields), JSONValue(object({{u"title"_s, 12}, {u"x"_s, true}})));
}

// Two element lists compare as the lists' own equality does, whether their elements share storage or not.
TEST(ScreenplayElementLists, EqualElementsAsTheListsCompare)
{
    using Elements = QList<ScreenplayElement>;
    const Elements script{ScreenplayElement(1, u"scene"_s, u"INT. CAFÉ"_s),
                          ScreenplayElement(2, u"action"_s, u"Rain."_s)};
    // Built element by element, so that equal content sits in storage of its own and a comparison
    // cannot stop at a shared pointer.
    Elements copied;
    for (const ScreenplayElement& element : script)
        copied.append(ScreenplayElement(element.id(), element.typeName(), element.text()));
    // The copy shares storage with script until the non-const access below detaches it, so script
    // itself stays unchanged.
    Elements decomposed = script;
    decomposed[0].setText(u"INT. CAFE\u0301"_s);
    Elements typed = script;
    typed[1].setText(u"Rain!"_s);
    Elements flagged = script;
    flagged[1].setOmitted(false);
    const QList<std::pair<const char*, Elements>> cases = {
        {"the same list", script},
        {"a copy in new storage", copied},
        {"a letter decomposed", decomposed},
        {"a letter typed", typed},
        {"a flag set to its default", flagged},
        {"one element fewer", script.mid(0, 1)},
        {"empty", {}},
    };
    // The expected answer comes from == itself, and both orders are tried because the lists may
    // differ in length.
    for (const auto& [what, other] : cases) {
        EXPECT_EQ(equalElements(script, other), script == other) << what;
        EXPECT_EQ(equalElements(other, script), other == script) << what;
    }
}
