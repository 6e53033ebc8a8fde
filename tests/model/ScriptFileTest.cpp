// Table tests of the script file reader and writer: refusals, repairs and the writer's rules.
#include "ModelTestSupport.h"

#include "layout/ScreenplayMeasure.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <limits>

namespace {

// Appears in the written text as 2026-12-16T03:32:27Z, which the stamping test looks for.
const QDateTime scriptFileWrittenAt(QDate(2026, 12, 16), QTime(3, 32, 27), Qt::UTC);

// The smallest file the reader accepts.
JSONObject minimalFile()
{
    // The other tests start from this and change one thing at a time, so it must itself be
    // accepted. Several also count on its single element and on the title "T".
    return object({{u"app"_s, u"quirewell"_s},
                   {u"beats"_s, JSONArray{}},
                   {u"createdAt"_s, u"2024-01-01T00:00:00Z"_s},
                   {u"elements"_s, JSONArray{object({{u"id"_s, 1}, {u"type"_s, u"scene"_s}, {u"text"_s, u""_s}})}},
                   {u"id"_s, u"script-1"_s},
                   {u"meta"_s, object({{u"title"_s, u"T"_s}})},
                   {u"notes"_s, JSONArray{}},
                   {u"revisions"_s, JSONArray{}},
                   {u"stats"_s, object({{u"pages"_s, 1}, {u"words"_s, 0}})},
                   {u"titlePage"_s, JSONObject{}},
                   {u"updatedAt"_s, u"2024-01-01T00:00:00Z"_s},
                   {u"version"_s, 1}});
}

// Takes the file by value, so the caller's object stays as it was and calls can be nested to
// change several keys. A value already under the key is replaced.
JSONObject with(JSONObject file, const QString& key, const JSONValue& value)
{
    file.insert(key, value);
    return file;
}

// Leaving a key out is not the same as storing null: a file without titlePage is refused, while
// one with a null titlePage is accepted.
JSONObject without(JSONObject file, const QString& key)
{
    file.remove(key);
    return file;
}

// Expects the write to succeed, so the tree may hold only finite numbers. Tests of NaN and
// infinity put them in the model instead.
QByteArray bytesOf(const JSONObject& file)
{
    return JsonWriter::write(file, JsonFormat::scriptFile()).value();
}

// Goes through bytes rather than handing over the tree, so each case passes the JSON parser as
// well as the field checks.
std::expected<QuirewellDocumentModel::Decoded, ScriptFileError> decode(const JSONObject& file)
{
    return QuirewellDocumentModel::decodeReportingRepairs(bytesOf(file));
}

// A refused file is recorded as a failure, and the test carries on with a default model instead of
// stopping.
QuirewellDocumentModel decodedModel(const JSONObject& file)
{
    auto decoded = decode(file);
    EXPECT_TRUE(decoded.has_value()) << (decoded ? "" : decoded.error().describe().toStdString());
    return decoded ? decoded->model : QuirewellDocumentModel();
}

// The written file as a JSON tree, for checking which keys were written.
JSONObject writtenTree(const QuirewellDocumentModel& model)
{
    auto bytes = model.encoded(&ScreenplayMeasure::oneOffStats, scriptFileWrittenAt);
    EXPECT_TRUE(bytes.has_value());
    // If the write failed, "{}" is parsed in its place, so callers get an empty object after the
    // failure has been recorded.
    auto tree = JsonReader::read(bytes.value_or("{}"));
    return tree && tree->is<JSONObject>() ? *tree->as<JSONObject>() : JSONObject();
}

// Members of extra win over the defaults, so a test can replace "x" as the text. The id is 1
// unless extra has one, so two plain calls give repeated ids.
JSONObject element(const JSONObject& extra)
{
    JSONObject e = object({{u"id"_s, 1}, {u"type"_s, u"action"_s}, {u"text"_s, u"x"_s}});
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        e.insert(it.key(), it.value());
    return e;
}

} // namespace

TEST(ScriptFileReader, Refusals)
{
    using Kind = ScriptFileError::Kind;
    // A complete record with all twelve members. The last check of this test shows that it is
    // accepted, so the two rows that damage it fail through that one change alone.
    const JSONObject assist = object({{u"autoGuessNextCharacterName"_s, true},
                                      {u"characterMatching"_s, true},
                                      {u"listOrder"_s, u"custom"_s},
                                      {u"lists"_s, JSONObject{}},
                                      {u"matchingMode"_s, u"prefix"_s},
                                      {u"sceneHeadingMatching"_s, true},
                                      {u"sceneIntroSeparator"_s, u"."_s},
                                      {u"showWindow"_s, true},
                                      {u"sortCharactersByDialogueCount"_s, true},
                                      {u"tabKeyTransitionsToCharacterExtension"_s, false},
                                      {u"timeSeparator"_s, u"-"_s},
                                      {u"transitionMatching"_s, true}});
    struct Case {
        const char* name;
        // Bytes rather than a tree, because some rows are not JSON at all and one holds a number
        // that no double can.
        QByteArray bytes;
        // Shows how far the reader got. Text that can't be parsed, or whose root is not an object,
        // is InvalidJSON; a whole version other than 1 or an unknown app is CorruptFile; the other
        // rows fail on a single key.
        Kind kind;
        // Empty when the error concerns the file as a whole. Otherwise it leads to the key, with
        // list positions counted from zero: a bad flag in the second element is at
        // "elements[1].omitted".
        QString path;
    };
    // The nested row must come back as an error and not use up the stack. 1e999 is well-formed but
    // too large for a double; it is swapped in as text, which relies on the writer's spaces around
    // the colon. Version 2 is an integer with the wrong value, while 1.5 is no integer and so a
    // wrong type. An unknown listOrder is a wrong type too, although it is a string.
    const Case cases[] = {
        {"not JSON", "{\"app\": ", Kind::InvalidJSON, {}},
        {"not an object", "[1, 2]", Kind::InvalidJSON, {}},
        {"empty", "", Kind::InvalidJSON, {}},
        {"deeply nested", QByteArray(100000, '[') + QByteArray(100000, ']'), Kind::InvalidJSON, {}},
        {"number too large",
         bytesOf(minimalFile()).replace("\"version\" : 1", "\"version\" : 1e999"),
         Kind::InvalidJSON,
         {}},
        {"missing version", bytesOf(without(minimalFile(), u"version"_s)), Kind::MissingKey, u"version"_s},
        {"version 2", bytesOf(with(minimalFile(), u"version"_s, 2)), Kind::CorruptFile, {}},
        {"fractional version", bytesOf(with(minimalFile(), u"version"_s, 1.5)), Kind::WrongType, u"version"_s},
        {"capital app", bytesOf(with(minimalFile(), u"app"_s, u"Quirewell"_s)), Kind::CorruptFile, {}},
        {"other program", bytesOf(with(minimalFile(), u"app"_s, u"other"_s)), Kind::CorruptFile, {}},
        {"app of the wrong kind", bytesOf(with(minimalFile(), u"app"_s, 1)), Kind::WrongType, u"app"_s},
        {"missing title page", bytesOf(without(minimalFile(), u"titlePage"_s)), Kind::MissingKey, u"titlePage"_s},
        {"null beats", bytesOf(with(minimalFile(), u"beats"_s, nullptr)), Kind::MissingKey, u"beats"_s},
        {"meta of the wrong kind", bytesOf(with(minimalFile(), u"meta"_s, u"T"_s)), Kind::WrongType, u"meta"_s},
        {"meta without title", bytesOf(with(minimalFile(), u"meta"_s, JSONObject{})), Kind::MissingKey,
         u"meta.title"_s},
        {"stats of the wrong kind",
         bytesOf(with(minimalFile(), u"stats"_s, object({{u"pages"_s, u"1"_s}, {u"words"_s, 0}}))), Kind::WrongType,
         u"stats.pages"_s},
        {"element flag of the wrong kind",
         bytesOf(
             with(minimalFile(), u"elements"_s, JSONArray{element({}), element(object({{u"omitted"_s, u"yes"_s}}))})),
         Kind::WrongType, u"elements[1].omitted"_s},
        {"element that is not an object", bytesOf(with(minimalFile(), u"elements"_s, JSONArray{5})), Kind::WrongType,
         u"elements[0]"_s},
        {"note of the wrong kind", bytesOf(with(minimalFile(), u"notes"_s, JSONArray{object({{u"offset"_s, u"3"_s}})})),
         Kind::WrongType, u"notes[0].offset"_s},
        {"lineage entry without revision",
         bytesOf(with(minimalFile(), u"lineage"_s, JSONArray{object({{u"tag"_s, u"a"_s}})})), Kind::MissingKey,
         u"lineage[0].revision"_s},
        {"Script Assist without showWindow",
         bytesOf(with(minimalFile(), u"scriptAssist"_s, without(assist, u"showWindow"_s))), Kind::MissingKey,
         u"scriptAssist.showWindow"_s},
        {"Script Assist with an unknown order",
         bytesOf(with(minimalFile(), u"scriptAssist"_s, with(assist, u"listOrder"_s, u"frequency"_s))), Kind::WrongType,
         u"scriptAssist.listOrder"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        auto decoded = QuirewellDocumentModel::decodeReportingRepairs(c.bytes);

        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, c.kind) << decoded.error().describe().toStdString();
        EXPECT_EQ(decoded.error().path, c.path);
        EXPECT_FALSE(decoded.error().message().isEmpty());
    }
    EXPECT_TRUE(decode(with(minimalFile(), u"scriptAssist"_s, assist)).has_value());
}

TEST(ScriptFileReader, AcceptsWhatItMayAccept)
{
    struct Case {
        const char* name;
        JSONObject file;
    };
    // Null passes for titlePage and for the three optional members, although null beats are
    // refused. Repeated element ids are accepted, and a beatBoardUnit of the wrong kind does not
    // stop the file from being read.
    const Case cases[] = {
        {"earlier program", with(minimalFile(), u"app"_s, u"loamfold-assembly"_s)},
        {"version written as 1.0", with(minimalFile(), u"version"_s, 1.0)},
        {"beat-board unit that is not a text", with(minimalFile(), u"beatBoardUnit"_s, 5)},
        {"null title page", with(minimalFile(), u"titlePage"_s, nullptr)},
        {"null optional members",
         with(with(with(minimalFile(), u"documentSettings"_s, nullptr), u"lineage"_s, nullptr), u"scriptAssist"_s,
              nullptr)},
        {"repeated element ids", with(minimalFile(), u"elements"_s, JSONArray{element({}), element({})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decode(c.file).has_value());
    }
}

TEST(ScriptFileReader, Repairs)
{
    JSONObject file = minimalFile();
    // The ellipsis character becomes three dots in element text. The note below holds the same
    // character and must keep it.
    file.insert(u"elements"_s, JSONArray{element(object({{u"text"_s, u"Wait\u2026 what\u2026"_s}}))});
    // The first note has no id, and the second already uses the first name the repair would try.
    file.insert(u"notes"_s, JSONArray{object({{u"body"_s, u"So\u2026"_s}}), object({{u"id"_s, u"repaired-0"_s}})});
    file.insert(u"titlePage"_s, object({{u"authors"_s, u"Name of First Writer"_s}, {u"title"_s, u"Title"_s}}));
    // Both cards have id 4, and the second has no position. No beatBoardUnit is recorded, so the
    // reader has to judge the unit from the numbers.
    file.insert(u"beats"_s, JSONArray{object({{u"id"_s, 4}, {u"x"_s, 13}, {u"y"_s, 20}}), object({{u"id"_s, 4}})});

    auto decoded = decode(file);

    ASSERT_TRUE(decoded.has_value());
    const QuirewellDocumentModel& model = decoded->model;
    EXPECT_EQ(model.elements[0].text(), u"Wait... what..."_s);
    EXPECT_EQ(model.notes[0].body(), u"So\u2026"_s);
    // "repaired-0" is taken by the second note, so the count moves on to the next free number.
    EXPECT_EQ(model.notes[0].id(), u"repaired-1"_s);
    // A note without times takes the file's. The base file has the same time in createdAt and
    // updatedAt, so either could be the source.
    EXPECT_EQ(model.notes[0].createdAt(), u"2024-01-01T00:00:00Z"_s);
    EXPECT_EQ(model.notes[0].updatedAt(), u"2024-01-01T00:00:00Z"_s);
    // The old hint in authors is cleared, while "Title" in the title field stays because it is not
    // treated as a hint.
    EXPECT_EQ(model.titlePage, JSONValue(object({{u"authors"_s, u""_s}, {u"title"_s, u"Title"_s}})));
    EXPECT_TRUE(decoded->repairedBeatIDs);
    // Positions this small are taken as rem and multiplied by 16: 13 becomes 208 and 20 becomes
    // 320. The second card moves from id 4 to the free id 5, and no position is made up for it.
    EXPECT_EQ(JSONValue(model.beats),
              JSONValue(JSONArray{object({{u"id"_s, 4}, {u"x"_s, 208}, {u"y"_s, 320}}), object({{u"id"_s, 5}})}));

    const JSONArray notes = *writtenTree(model).value(u"notes"_s).as<JSONArray>();
    // The whole note is compared, so this also proves that updatedAt is left out of the file
    // although the model reports one.
    EXPECT_EQ(
        notes[0],
        JSONValue(object(
            {{u"id"_s, u"repaired-1"_s}, {u"body"_s, u"So\u2026"_s}, {u"createdAt"_s, u"2024-01-01T00:00:00Z"_s}})));
}

TEST(ScriptFileReader, CardsThatNeedNoRepairStayAsTheyAre)
{
    // No unit is recorded here either, but these positions are large enough to be taken as pixels
    // and stay unscaled. A number and a text may stand side by side as ids.
    const JSONArray cards{object({{u"id"_s, 1}, {u"x"_s, 24}, {u"y"_s, 36}}),
                          object({{u"id"_s, u"b"_s}, {u"x"_s, 100}, {u"y"_s, 300}})};

    auto decoded = decode(with(minimalFile(), u"beats"_s, cards));

    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->repairedBeatIDs);
    EXPECT_EQ(JSONValue(decoded->model.beats), JSONValue(cards));
}

TEST(ScriptFileReader, RecordedUnitDecidesTheConversion)
{
    // One large and one small coordinate, so the numbers alone say little about the unit.
    const JSONArray cards{object({{u"id"_s, 1}, {u"x"_s, 500}, {u"y"_s, 2}})};

    const QuirewellDocumentModel rem =
        decodedModel(with(with(minimalFile(), u"beats"_s, cards), u"beatBoardUnit"_s, u"rem"_s));
    const QuirewellDocumentModel px =
        decodedModel(with(with(minimalFile(), u"beats"_s, cards), u"beatBoardUnit"_s, u"px"_s));

    // A recorded rem scales both coordinates, even the large one: 500 * 16 = 8000 and 2 * 16 = 32.
    // A recorded px leaves the card as it is.
    EXPECT_EQ(rem.beats[0], JSONValue(object({{u"id"_s, 1}, {u"x"_s, 8000}, {u"y"_s, 32}})));
    EXPECT_EQ(px.beats[0], JSONValue(cards[0]));
    // The reader uses the unit up. Kept as an unknown field, it would describe positions that are
    // no longer in rem.
    EXPECT_FALSE(rem.unknownFields.contains(u"beatBoardUnit"_s));
}

TEST(ScriptFileReader, WhatIsKeptAndWhatIsLost)
{
    JSONObject file = minimalFile();
    // The same stray key is placed at five levels: stats, a lineage entry, meta, an element and
    // the file itself. The first two lose it on writing, the other three keep it.
    file.insert(u"stats"_s, object({{u"pages"_s, 1}, {u"words"_s, 0}, {u"extra"_s, 1}}));
    file.insert(u"lineage"_s, JSONArray{object({{u"tag"_s, u"a"_s}, {u"revision"_s, 2}, {u"extra"_s, 1}})});
    file.insert(u"meta"_s, object({{u"title"_s, u"T"_s}, {u"extra"_s, 1}}));
    // A null flag reads as not set, and the written element then has no omitted key rather than a
    // null one.
    file.insert(u"elements"_s, JSONArray{element(object({{u"extra"_s, 1}, {u"omitted"_s, nullptr}}))});
    file.insert(u"extra"_s, object({{u"nested"_s, JSONArray{1, true, nullptr}}}));
    file.insert(u"documentSettings"_s, nullptr);

    const QuirewellDocumentModel model = decodedModel(file);
    const JSONObject written = writtenTree(model);

    EXPECT_FALSE(model.documentSettings.has_value());
    EXPECT_FALSE(written.contains(u"documentSettings"_s));
    EXPECT_FALSE(model.elements[0].omitted().has_value());
    // Just pages and words: stats are measured again on each write, so the stray key has nowhere
    // to survive.
    EXPECT_EQ(written.value(u"stats"_s).as<JSONObject>()->size(), 2);
    EXPECT_EQ(written.value(u"lineage"_s), JSONValue(JSONArray{object({{u"tag"_s, u"a"_s}, {u"revision"_s, 2}})}));
    EXPECT_EQ(written.value(u"meta"_s), JSONValue(object({{u"title"_s, u"T"_s}, {u"extra"_s, 1}})));
    EXPECT_EQ(written.value(u"elements"_s), JSONValue(JSONArray{element(object({{u"extra"_s, 1}}))}));
    EXPECT_EQ(written.value(u"extra"_s), JSONValue(object({{u"nested"_s, JSONArray{1, true, nullptr}}})));
}

TEST(ScriptFileWriter, OptionalMembers)
{
    QuirewellDocumentModel bare = decodedModel(minimalFile());
    QuirewellDocumentModel full = bare;
    // One card is enough for the writer to record a beatBoardUnit; the bare model has no cards and
    // gets none.
    full.beats = {object({{u"id"_s, 1}})};
    // An empty list, an empty object and a false flag are still values that were set. Each must be
    // written, and only members that were never set are left out.
    full.lineage = QList<QuirewellLineageEntry>{};
    full.documentSettings = JSONValue(JSONObject{});
    full.scriptAssist = ScriptAssistSettings::defaults();
    full.elements[0].setOmitted(false);
    // Names the writer fills in itself must win over unknown fields of the same name. The stray
    // rem would mislabel positions held in pixels, and the stray title would replace "T".
    full.unknownFields.insert(u"beatBoardUnit"_s, u"rem"_s);
    full.meta.unknownFields.insert(u"title"_s, u"stray"_s);

    const JSONObject writtenBare = writtenTree(bare);
    const JSONObject writtenFull = writtenTree(full);

    for (const QString& key : {u"beatBoardUnit"_s, u"lineage"_s, u"documentSettings"_s, u"scriptAssist"_s})
        EXPECT_FALSE(writtenBare.contains(key)) << key.toStdString();
    EXPECT_FALSE(writtenBare.value(u"elements"_s).as<JSONArray>()->at(0).as<JSONObject>()->contains(u"omitted"_s));
    EXPECT_EQ(writtenFull.value(u"beatBoardUnit"_s), JSONValue(u"px"_s));
    EXPECT_EQ(writtenFull.value(u"lineage"_s), JSONValue(JSONArray{}));
    EXPECT_EQ(writtenFull.value(u"documentSettings"_s), JSONValue(JSONObject{}));
    // The defaults are written out in full, with the same twelve members that the reader's assist
    // record has.
    EXPECT_EQ(writtenFull.value(u"scriptAssist"_s).as<JSONObject>()->size(), 12);
    EXPECT_EQ(writtenFull.value(u"elements"_s).as<JSONArray>()->at(0).as<JSONObject>()->value(u"omitted"_s),
              JSONValue(false));
    EXPECT_EQ(writtenFull.value(u"meta"_s), JSONValue(object({{u"title"_s, u"T"_s}})));
}

TEST(ScriptFileWriter, StampsACopyAndWritesTheTextForms)
{
    // Starts from the earlier program's name, which is accepted on reading but replaced by
    // "quirewell" on writing.
    QuirewellDocumentModel model = decodedModel(with(minimalFile(), u"app"_s, u"loamfold-assembly"_s));
    model.meta.title = u"Night / Day \u00e9"_s;
    model.elements[0].setText(u"one two three"_s);
    model.elements[0].setElementWidth(12.0);
    model.elements[0].setIndentLeft(12.5);
    const QuirewellDocumentModel before = model;

    auto bytes = model.encoded(&ScreenplayMeasure::oneOffStats, scriptFileWrittenAt);

    ASSERT_TRUE(bytes.has_value());
    // The new app name, time and stats go only into the bytes; the caller's model must not change
    // by being saved.
    EXPECT_TRUE(model == before);
    EXPECT_TRUE(bytes->endsWith("}\n"));
    // Together with the check above, this asks for exactly one newline at the end.
    EXPECT_FALSE(bytes->endsWith("\n\n"));
    EXPECT_TRUE(bytes->contains("\"app\" : \"quirewell\""));
    EXPECT_TRUE(bytes->contains("\"updatedAt\" : \"2026-12-16T03:32:27Z\""));
    EXPECT_TRUE(bytes->contains("\"title\" : \"Night / Day \xc3\xa9\""));
    // A whole double is written without a fraction. The comma in the pattern marks the end of the
    // number, so "12.0" would not match.
    EXPECT_TRUE(bytes->contains("\"elementWidth\" : 12,"));
    EXPECT_TRUE(bytes->contains("\"indentLeft\" : 12.5,"));
    // Counted from the text set above; the file that was read said 0 words.
    EXPECT_TRUE(bytes->contains("\"words\" : 3"));
    EXPECT_FALSE(bytes->startsWith("\xef\xbb\xbf"));
}

TEST(ScriptFileWriter, NonFiniteNumbersFailTheWrite)
{
    QuirewellDocumentModel model = decodedModel(minimalFile());
    // Revisions take raw JSON values, so NaN gets as far as the writer. JSON has no form for it,
    // and the whole write has to fail.
    model.revisions.append(std::numeric_limits<double>::quiet_NaN());

    auto bytes = model.encoded(&ScreenplayMeasure::oneOffStats, scriptFileWrittenAt);

    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().kind, ScriptFileError::Kind::UnwritableNumber);
}

// Values that reach the model through its lenient readers and setters can always be written.
TEST(ScriptFileWriter, ModelFedThroughItsEntryPointsCanAlwaysBeWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QuirewellDocumentModel model = decodedModel(minimalFile());
    // The result is dereferenced at once, so this relies on the lenient reader giving an element
    // even though type and text are missing. The bad numbers cover a known member, indentLeft, and
    // the unknown x.
    model.elements.append(*ScreenplayElement::readLenient(
        object({{u"id"_s, 2}, {u"indentLeft"_s, inf}, {u"x"_s, nan}, {u"elementWidth"_s, 3}})));
    model.elements[0].setFirstLineIndent(nan);
    // The NaN sits inside a list under an unknown key, so looking only at the top level of the
    // record would not find it.
    model.meta = QuirewellMetadata::readLenient(object({{u"title"_s, u"T"_s}, {u"x"_s, JSONArray{nan}}}));
    model.notes.append(ScreenplayScriptNote::readLenient(object({{u"length"_s, -inf}, {u"y"_s, nan}}), nan, u"T0"_s));
    model.updateTitlePageImageLayout({nan, inf, -inf, nan});

    // Asks only that the write succeeds, not what became of each bad number. A new lenient reader
    // or setter that takes numbers belongs in this test.
    EXPECT_TRUE(model.encoded(&ScreenplayMeasure::oneOffStats, scriptFileWrittenAt).has_value());
}
