/*
 * Checks the conversion between a plain script model and its shared Automerge document. Scripts
 * are written with create, then the stored values are inspected directly through mapAt and valueAt
 * before the readers' results are compared. Other tests edit the document by hand to set up states
 * that create does not produce, such as notes without ids, missing root parts, hidden lines and
 * competing versions. Number types, key spelling and ordering are pinned, because separate writers
 * must arrive at the same layout.
 */
#include "SharedModelTestSupport.h"

#include "automerge/AutomergeDocument.h"
#include "shared/model/SharedAutomergeGenesis.h"

#include <QCryptographicHash>

namespace {

using namespace NativeSharedScriptModel;

class SharedScriptModelTest : public SharedModelFixture {
protected:
    // Works for maps, lists and texts alike, since each is an AutomergeObject. The key or position
    // must exist, as the optional is opened unchecked; a scalar there makes std::get throw.
    static AutomergeObjectId mapAt(const AutomergeDocument& doc, const AutomergeObjectId& parent,
                                   const AutomergeProp& prop)
    {
        auto value = take(doc.get(parent, prop));
        return std::get<AutomergeObject>(*value).id;
    }
    // Gives the raw stored value, which keeps Int and F64 apart where a JSON value might not. The
    // key must exist here too.
    static AutomergeValue valueAt(const AutomergeDocument& doc, const AutomergeObjectId& parent,
                                  const AutomergeProp& prop)
    {
        return *take(doc.get(parent, prop));
    }
};

// Works out the root change's hash independently of the library's history. An Automerge chunk
// opens with four magic bytes and four checksum bytes, and the hash covers what follows, hence
// mid(8).
QString rootHash()
{
    return QString::fromLatin1(
        QCryptographicHash::hash(SharedAutomerge::sharedRootChange().mid(8), QCryptographicHash::Sha256).toHex());
}

// Holds the shared root change but no beats, notes or elements, so tests can add the parts one at
// a time.
AutomergeDocument emptyScript(char who)
{
    return take(SharedAutomerge::createScript(*AutomergeHost::forThisThread(), actor(who)));
}

TEST_F(SharedScriptModelTest, ScriptsCreatedApartShareTheirRoot)
{
    // Equal content from two actors: the creation changes differ, but both documents start from
    // the same root change.
    AutomergeDocument a = shared({line(1, u"A"_qs)}, 'a');
    AutomergeDocument b = shared({line(1, u"A"_qs)}, 'b');
    EXPECT_EQ(take(a.history()).first().hex(), rootHash());
    ASSERT_TRUE(a.merge(b).has_value());
    // One shared root plus one creation change from each side makes 3; separate roots would have
    // made 4.
    EXPECT_EQ(take(a.history()).size(), 3);
    // Without the shared root the document starts empty.
    AutomergeDocument apart = take(create(script({}), u"u"_qs, {}, actor('c'), fixedTime(), false));
    EXPECT_NE(take(apart.history()).first().hex(), rootHash());
}

TEST_F(SharedScriptModelTest, CreateWritesTheLayoutAndReadsBackTheSameScript)
{
    // The third line has id 0 and no text, to exercise the number rule and the reading back of an
    // empty line.
    QuirewellDocumentModel model =
        script({line(1, u"INT. HALL - NIGHT"_qs, u"scene"_qs), line(2, u"Rain."_qs), line(0, {})});
    model.elements[1].setUnknownFields({{u"deletedAs"_qs, u"x"_qs}, {u"mood"_qs, u"wet"_qs}});
    // Only the second beat has an order. The others take their list positions, so the orders are
    // 0, 5 and 2, and reading back must give Open, Mid, Close.
    model.beats = {JSONObject{{u"id"_qs, 7}, {u"title"_qs, u"Open"_qs}, {u"note"_qs, QString()}},
                   JSONObject{{u"id"_qs, u"b"_qs}, {u"title"_qs, u"Close"_qs}, {u"order"_qs, 5}},
                   JSONObject{{u"id"_qs, 9}, {u"title"_qs, u"Mid"_qs}}};
    // The first three keys belong to sharing and must not leak in from the model: schema 9 has to
    // end up as 1, the old membership is replaced and the stranded import is dropped. Only extra
    // is an ordinary unknown key.
    model.unknownFields = {
        {u"schema"_qs, 9}, {u"membership"_qs, u"old"_qs}, {u"strandedImport:x"_qs, true}, {u"extra"_qs, 0}};
    // The outer spaces and capitals in the email are there to show that create trims and
    // lower-cases it.
    AutomergeDocument doc = take(create(model, u"user-1"_qs, u"  Owner@Example.COM "_qs, actor('a'), fixedTime()));
    const AutomergeObjectId root = AutomergeObjectId::root();

    // Number rule: ids inside maps are Int only above 0; a top-level 0 is Int.
    const AutomergeObjectId elements = mapAt(doc, root, u"elements"_qs);
    // The ids are 1 and 0: the first is stored as an integer, while 0 inside a map is stored as a
    // double. The top-level zero below stays an integer.
    EXPECT_TRUE(std::holds_alternative<qint64>(valueAt(doc, mapAt(doc, elements, qint64(0)), u"id"_qs)));
    EXPECT_TRUE(std::holds_alternative<double>(valueAt(doc, mapAt(doc, elements, qint64(2)), u"id"_qs)));
    EXPECT_EQ(valueAt(doc, root, u"extra"_qs), AutomergeValue(qint64(0)));
    EXPECT_EQ(valueAt(doc, root, u"schema"_qs), AutomergeValue(qint64(1)));
    // Bookkeeping keys never come in from the model; unknown keys do.
    const AutomergeObjectId second = mapAt(doc, elements, qint64(1));
    EXPECT_FALSE(take(doc.get(second, u"deletedAs"_qs)).has_value());
    EXPECT_EQ(valueAt(doc, second, u"mood"_qs), AutomergeValue(u"wet"_qs));
    // Beats: typed keys, missing order from the position (0 is F64 there, 2 is Int).
    const AutomergeObjectId beats = mapAt(doc, root, u"beats"_qs);
    // The type prefix keeps the number 7 and the string "7" apart as map keys, which are
    // themselves strings.
    EXPECT_EQ(take(doc.keys(beats)), (QStringList{u"number:7"_qs, u"number:9"_qs, u"string:b"_qs}));
    EXPECT_EQ(valueAt(doc, mapAt(doc, beats, u"number:7"_qs), u"order"_qs), AutomergeValue(0.0));
    EXPECT_EQ(valueAt(doc, mapAt(doc, beats, u"number:9"_qs), u"order"_qs), AutomergeValue(qint64(2)));
    // Sharing keys are written fresh.
    const JSONValue membership = take(plain(doc, valueAt(doc, root, u"membership"_qs)));
    // The owner is the sole member and is recorded as added by themselves, there are no invites,
    // and nothing of the old value remains.
    EXPECT_EQ(membership,
              JSONValue(JSONObject{{u"invites"_qs, JSONObject()},
                                   {u"members"_qs,
                                    JSONObject{{u"user-1"_qs,
                                                JSONObject{{u"by"_qs, u"user-1"_qs},
                                                           {u"email"_qs, u"owner@example.com"_qs},
                                                           {u"role"_qs, u"owner"_qs}}}}}}));
    // An entry joins the actor's 32 hex digits and the user id with a slash, which ties that
    // actor's changes to a user.
    EXPECT_EQ(take(doc.keys(mapAt(doc, root, u"actors"_qs))), QStringList{QString(32, u'a') + u"/user-1"_qs});
    EXPECT_FALSE(take(doc.get(root, u"strandedImport:x"_qs)).has_value());
    // The shared root and a single change holding everything create wrote, so no other writer can
    // see a half-built script.
    EXPECT_EQ(take(doc.history()).size(), 2);

    // The caller's id replaces script-1, and true asks for the elements to be read from the
    // document.
    const QuirewellDocumentModel read = take(quirewellModel(doc, u"other-id"_qs, true));
    EXPECT_EQ(read.id, u"other-id"_qs);
    EXPECT_EQ(read.app, u"quirewell"_qs);
    EXPECT_EQ(read.meta.title, u"Night Shift"_qs);
    ASSERT_EQ(read.elements.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.elements[i].id(), model.elements[i].id());
        EXPECT_EQ(read.elements[i].text(), model.elements[i].text());
        EXPECT_EQ(read.elements[i].typeName(), model.elements[i].typeName());
    }
    // Of the two unknown fields set on this line, only mood was stored, so only mood comes back.
    EXPECT_EQ(read.elements[1].unknownFields(), (JSONObject{{u"mood"_qs, u"wet"_qs}}));
    QStringList titles;
    for (const JSONValue& card : read.beats)
        titles.append(*card.as<JSONObject>()->value(u"title"_qs).as<QString>());
    // Cards come back by stored order and not by map key, which would have put Mid before Close
    // but also ignored the orders.
    EXPECT_EQ(titles, (QStringList{u"Open"_qs, u"Mid"_qs, u"Close"_qs}));
    // The root's sharing keys are kept out of the unknown fields on reading, so saving the model
    // again would not carry them along.
    EXPECT_EQ(read.unknownFields, (JSONObject{{u"extra"_qs, 0}}));
    EXPECT_FALSE(read.documentSettings.has_value());

    // Given the elements, the same script with those elements.
    const QList<ScreenplayElement> given{model.elements[2]};
    // With a list passed in, the elements are returned as given and the rest still comes from the
    // document.
    QuirewellDocumentModel withGiven = take(quirewellModel(doc, u"other-id"_qs, given));
    EXPECT_EQ(withGiven.elements, given);
    // Elements and updatedAt are made equal first, so the comparison covers the remaining fields
    // in one step.
    withGiven.elements = read.elements;
    withGiven.updatedAt = read.updatedAt;
    EXPECT_EQ(withGiven, read);
}

TEST_F(SharedScriptModelTest, CreateRefusals)
{
    using E = NativeSharedScriptModelError;
    // An error from another layer makes std::get throw, so only the model's own error type can
    // satisfy these checks.
    auto refused = [](const SharedResult<AutomergeDocument>& result) {
        return result ? E{} : std::get<E>(result.error());
    };
    // An empty user id is refused, and the kind reported for it is NoRoot.
    EXPECT_EQ(refused(create(script({}), {}, {}, actor('a'), fixedTime())).kind, E::Kind::NoRoot);
    QuirewellDocumentModel bare = script({});
    // A beat that is a bare string has nowhere to carry an id, and so no key to be stored under.
    bare.beats = {JSONValue(u"loose"_qs)};
    EXPECT_EQ(refused(create(bare, u"u"_qs, {}, actor('a'), fixedTime())).kind, E::Kind::BeatWithoutId);
    // Beats whose ids print alike are mended before keying.
    QuirewellDocumentModel alike = script({});
    // The number 7 and the string "7" print the same. What is pinned is that both beats survive,
    // not which id changes.
    alike.beats = {JSONObject{{u"id"_qs, 7}}, JSONObject{{u"id"_qs, u"7"_qs}}};
    AutomergeDocument doc = take(create(alike, u"u"_qs, {}, actor('a'), fixedTime()));
    EXPECT_EQ(take(doc.keys(mapAt(doc, AutomergeObjectId::root(), u"beats"_qs))).size(), 2);
}

TEST_F(SharedScriptModelTest, NotesReadInNoteOrderWithFallbackIds)
{
    AutomergeDocument doc = shared({line(1, u"A"_qs)});
    const AutomergeObjectId notes = mapAt(doc, AutomergeObjectId::root(), u"notes"_qs);
    // An id of nullopt leaves the id key out of the stored note, so the reader has to fall back on
    // the map key.
    struct Note {
        QString key, createdAt;
        std::optional<JSONValue> id;
        QString body;
    };
    // Listed out of order on purpose. Three notes share one createdAt to test ties, and three have
    // no id, each under a different form of key.
    const Note stored[] = {
        {u"string:late"_qs, u"2024-02-01T00:00:00Z"_qs, JSONValue(u"late"_qs), u"late"_qs},
        {u"number:10"_qs, u"2024-01-01T00:00:00Z"_qs, JSONValue(10), u"ten"_qs},
        {u"number:2"_qs, u"2024-01-01T00:00:00Z"_qs, JSONValue(2), u"two"_qs},
        {u"string:word"_qs, u"2024-01-01T00:00:00Z"_qs, JSONValue(u"word"_qs), u"word"_qs},
        {u"number:12"_qs, u"2023-01-01T00:00:00Z"_qs, std::nullopt, u"twelve"_qs},
        {u"number:NaN"_qs, u"2023-01-02T00:00:00Z"_qs, std::nullopt, u"nan"_qs},
        {u"plain"_qs, u"2023-01-03T00:00:00Z"_qs, std::nullopt, u"plain"_qs},
    };
    for (const Note& note : stored) {
        JSONObject object{{u"createdAt"_qs, note.createdAt}, {u"body"_qs, note.body}, {u"elementId"_qs, 1}};
        if (note.id)
            object.insert(u"id"_qs, *note.id);
        auto map = take(doc.putObject(notes, note.key, AutomergeObjectType::Map));
        ASSERT_TRUE(succeeded(fill(doc, map, object, {u"body"_qs})));
    }
    const QuirewellDocumentModel read = take(quirewellModel(doc, u"s"_qs, false));
    QStringList bodies, ids;
    for (const ScreenplayScriptNote& note : read.notes) {
        bodies.append(note.body());
        ids.append(note.id());
    }
    // The earliest createdAt comes first. Among the three equal ones, numbers go before strings
    // and compare by value: 2, 10, word. As text, 10 would have come before 2.
    EXPECT_EQ(bodies,
              (QStringList{u"twelve"_qs, u"nan"_qs, u"plain"_qs, u"two"_qs, u"ten"_qs, u"word"_qs, u"late"_qs}));
    // The key number:12 gives the id 12. NaN is not a usable number and plain has no prefix, so
    // both keep the whole key as their id.
    EXPECT_EQ(ids.mid(0, 3), (QStringList{u"12"_qs, u"number:NaN"_qs, u"plain"_qs}));
    EXPECT_TRUE(read.elements.isEmpty()); // not read without elements
}

TEST_F(SharedScriptModelTest, MissingRootPartsAreNotAScript)
{
    AutomergeDocument doc = emptyScript('c');
    // Generic because the readers return different result types. Call it only on a failed result,
    // since it reads error() straight away.
    auto failure = [](const auto& result) { return std::get<NativeSharedScriptModelError>(result.error()).part; };
    // Parts are looked for in the order beats, notes, elements, so adding them one by one moves
    // the failure along.
    EXPECT_EQ(failure(quirewellModel(doc, u"s"_qs, false)), u"beats"_qs);
    ASSERT_TRUE(doc.putObject(AutomergeObjectId::root(), u"beats"_qs, AutomergeObjectType::Map).has_value());
    EXPECT_EQ(failure(quirewellModel(doc, u"s"_qs, false)), u"notes"_qs);
    ASSERT_TRUE(doc.putObject(AutomergeObjectId::root(), u"notes"_qs, AutomergeObjectType::Map).has_value());
    // Beats and notes are enough when the elements are not asked for; the same document fails on
    // the next line, where they are.
    EXPECT_TRUE(succeeded(quirewellModel(doc, u"s"_qs, false)));
    EXPECT_EQ(failure(quirewellModel(doc, u"s"_qs, true)), u"elements"_qs);
    // Passing the elements in does not lift the requirement: the document must still have an
    // elements list, even when the given list is empty.
    EXPECT_EQ(failure(quirewellModel(doc, u"s"_qs, QList<ScreenplayElement>())), u"elements"_qs);
    EXPECT_EQ(failure(visibleElements(doc)), u"elements"_qs);
}

// A line is hidden only while its text equals the text stored in deletedAs, so a later edit brings
// it back marked as restored. Competing texts sit in a versions map and are reported once there
// are at least two.
TEST_F(SharedScriptModelTest, HiddenRestoredAndCompetingVersions)
{
    // The first text uses the precomposed accent, one code unit, while its deletedAs below uses a
    // letter plus a combining mark. They look alike but differ in code units.
    AutomergeDocument doc = shared({line(1, u"caf\u00e9"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)});
    const AutomergeObjectId elements = mapAt(doc, AutomergeObjectId::root(), u"elements"_qs);
    const AutomergeObjectId first = mapAt(doc, elements, qint64(0));
    const AutomergeObjectId second = mapAt(doc, elements, qint64(1));
    const AutomergeObjectId third = mapAt(doc, elements, qint64(2));
    // Decomposed accent does not hide the precomposed line.
    ASSERT_TRUE(doc.put(first, u"deletedAs"_qs, u"cafe\u0301"_qs).has_value());
    ASSERT_TRUE(doc.put(second, u"deletedAs"_qs, u"Two"_qs).has_value());
    auto versions = take(doc.putObject(third, u"versions"_qs, AutomergeObjectType::Map));
    ASSERT_TRUE(doc.put(versions, u"b"_qs, u"Three B"_qs).has_value());
    auto shown = take(visibleElements(doc));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].restored);
    EXPECT_TRUE(shown[1].versions.isEmpty()); // one version is no collision
    // This version is a Text object and the other a plain string, and both must read as text.
    auto text = take(doc.putObject(versions, u"a"_qs, AutomergeObjectType::Text));
    ASSERT_TRUE(doc.splice(text, 0, 0, u"Three A"_qs).has_value());
    shown = take(visibleElements(doc));
    // Sorted by key: a comes first although b was written first.
    EXPECT_EQ(shown[1].versions, (QList<NativeVersion>{{u"a"_qs, u"Three A"_qs}, {u"b"_qs, u"Three B"_qs}}));
    // A changed hidden line shows again, restored.
    auto secondText = std::get<AutomergeObject>(valueAt(doc, second, u"text"_qs)).id;
    // Inserting at offset 3 turns "Two" into "Two!", which no longer equals deletedAs, although
    // that key is still there.
    ASSERT_TRUE(doc.splice(secondText, 3, 0, u"!"_qs).has_value());
    EXPECT_EQ(shownTexts(doc), (QStringList{u"caf\u00e9"_qs, u"Two!"_qs, u"Three"_qs}));
    const auto lines = take(elementLines(doc));
    EXPECT_EQ(lines.size(), 3);
}

TEST(SharedCompare, IdsAndTexts)
{
    using NativeSharedScriptModel::compareIds;
    struct Case {
        std::optional<JSONValue> a, b;
        int expected;
    };
    // Numbers compare by value and go before strings, so 2 is before 10 and 10 before "a". The
    // boolean true equals the string "true", an array equals an object, and a missing id equals an
    // empty string. Letters compare by code unit without folding case: a (0x61) comes after A
    // (0x41).
    const Case cases[] = {
        {JSONValue(2), JSONValue(10), -1},
        {JSONValue(10), JSONValue(u"a"_qs), -1},
        {JSONValue(u"a"_qs), JSONValue(1), 1},
        {JSONValue(true), JSONValue(u"true"_qs), 0},
        {JSONValue(JSONArray()), JSONValue(JSONObject()), 0},
        {std::nullopt, JSONValue(QString()), 0},
        {JSONValue(u"a"_qs), JSONValue(u"A"_qs), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareIds(c.a, c.b), c.expected);
}

TEST_F(SharedScriptModelTest, PlainReadsScalarKinds)
{
    AutomergeDocument doc = emptyScript('d');
    const AutomergeObjectId root = AutomergeObjectId::root();
    // Timestamps are milliseconds since the epoch: 1700000000123 is 1700000000 seconds and 123 ms,
    // and the text below must keep the .123 and be in UTC.
    ASSERT_TRUE(doc.put(root, u"t"_qs, AutomergeTimestamp{1700000000123}).has_value());
    ASSERT_TRUE(doc.put(root, u"b"_qs, QByteArray("x")).has_value());
    ASSERT_TRUE(doc.put(root, u"c"_qs, AutomergeCounter{4}).has_value());
    EXPECT_EQ(take(plain(doc, valueAt(doc, root, u"t"_qs))), JSONValue(u"2023-11-14T22:13:20.123Z"_qs));
    // Bytes have no JSON counterpart, so they read as a default JSONValue and not as an error.
    EXPECT_EQ(take(plain(doc, valueAt(doc, root, u"b"_qs))), JSONValue());
    // A counter reads as its current total, a plain number.
    EXPECT_EQ(take(plain(doc, valueAt(doc, root, u"c"_qs))), JSONValue(4));
}

} // namespace
