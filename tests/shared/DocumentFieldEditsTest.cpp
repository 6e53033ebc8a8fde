/*
 * Compares two snapshots of a script's document-level fields, such as title, title page, settings
 * and notes, and checks what an edit between them leaves in the shared document. The tests build a
 * document from a model, take the fields before, change a copy, and apply the pair. They then read
 * the document back, partly as plain JSON and partly through the model. Together they fix which
 * missing keys count as deletions, that equal snapshots write nothing, and that text is compared
 * more strictly when writing than by the snapshots' own equality.
 */
#include "SharedModelTestSupport.h"

#include "shared/model/NativeDocumentFields.h"

namespace {

class DocumentFieldEditsTest : public SharedModelFixture {
protected:
    JSONValue rootValue(const AutomergeDocument& doc, const QString& key)
    {
        // take unwraps the result and the star unwraps the optional inside it, so the key must
        // exist at the root. The value is turned into plain JSON, which lets a whole subtree be
        // compared at once.
        return take(NativeSharedScriptModel::plain(doc, *take(doc.get(AutomergeObjectId::root(), key))));
    }
};

// The element id is fixed at 1, the line that the test script holds, so notes made here differ
// just by id and body.
ScreenplayScriptNote note(const QString& id, const QString& body)
{
    ScreenplayScriptNote made;
    made.setId(id);
    made.setBody(body);
    made.setElementId(1);
    return made;
}

TEST_F(DocumentFieldEditsTest, OnlyChangedKeysAreWrittenAndOnlyListedKeysDeleted)
{
    QuirewellDocumentModel model = script({line(1, u"A"_qs)});
    model.titlePage =
        JSONObject{{u"title"_qs, u"Old"_qs}, {u"imageName"_qs, u"a.png"_qs}, {u"draftDate"_qs, u"May"_qs}};
    model.documentSettings =
        JSONObject{{u"headerFooter"_qs, JSONObject{{u"footerText"_qs, u"f"_qs}, {u"custom"_qs, u"keep"_qs}}},
                   {u"sceneColors"_qs, JSONObject{{u"1"_qs, u"#ff0000"_qs}}}};
    model.notes = {note(u"n1"_qs, u"first body"_qs), note(u"n2"_qs, u"gone"_qs)};
    AutomergeDocument doc = take(NativeSharedScriptModel::create(model, u"u"_qs, {}, actor('a'), fixedTime()));
    // Taken from the same model that created the document, so the before side agrees with what is
    // stored.
    const NativeDocumentFields before(model);

    NativeDocumentFields after = before;
    after.title = u"New Title"_qs;
    after.titlePage = JSONObject{{u"title"_qs, u"New"_qs}};
    after.settings = JSONObject{{u"headerFooter"_qs, JSONObject()}, {u"sceneColors"_qs, JSONObject()}};
    // Covers the three cases in one edit: n1 is kept with a changed body, n2 is left out and so
    // removed, and n3 is new.
    after.notes = {note(u"n1"_qs, u"first body, edited"_qs), note(u"n3"_qs, u"new"_qs)};
    ASSERT_TRUE(succeeded(NativeDocumentFieldEdits::apply(doc, before, after)));

    EXPECT_EQ(take(NativeSharedScriptModel::quirewellModel(doc, u"s"_qs, false)).meta.title, u"New Title"_qs);
    // imageName may go; draftDate stays with its old value.
    EXPECT_EQ(rootValue(doc, u"titlePage"_qs),
              JSONValue(JSONObject{{u"title"_qs, u"New"_qs}, {u"draftDate"_qs, u"May"_qs}}));
    // footerText is listed, custom is not; a scene colour always may go.
    EXPECT_EQ(rootValue(doc, u"documentSettings"_qs),
              JSONValue(JSONObject{{u"headerFooter"_qs, JSONObject{{u"custom"_qs, u"keep"_qs}}},
                                   {u"sceneColors"_qs, JSONObject()}}));
    const JSONObject notes = *rootValue(doc, u"notes"_qs).as<JSONObject>();
    EXPECT_EQ(notes.keys(), (QStringList{u"string:n1"_qs, u"string:n3"_qs}));
    EXPECT_EQ(notes.value(u"string:n1"_qs).as<JSONObject>()->value(u"body"_qs), JSONValue(u"first body, edited"_qs));
    // The note body stays a text object, edited by a splice.
    auto notesMap = std::get<AutomergeObject>(**doc.get(AutomergeObjectId::root(), u"notes"_qs)).id;
    // Walks from the root through the notes map to the note. std::get throws if a step holds a
    // scalar, so a body rewritten as a plain string would fail here.
    auto n1 = std::get<AutomergeObject>(**doc.get(notesMap, u"string:n1"_qs)).id;
    EXPECT_EQ(std::get<AutomergeObject>(**doc.get(n1, u"body"_qs)).type, AutomergeObjectType::Text);
}

TEST_F(DocumentFieldEditsTest, AbsentSettingsClearOnlyTheSceneColours)
{
    QuirewellDocumentModel model = script({line(1, u"A"_qs)});
    model.documentSettings = JSONObject{{u"layout"_qs, JSONObject{{u"paperType"_qs, u"a4"_qs}}},
                                        {u"sceneColors"_qs, JSONObject{{u"1"_qs, u"#ff0000"_qs}}}};
    AutomergeDocument doc = take(NativeSharedScriptModel::create(model, u"u"_qs, {}, actor('a'), fixedTime()));
    const NativeDocumentFields before(model);
    NativeDocumentFields after = before;
    // No settings at all is weaker than an empty object within the settings: the layout below
    // survives, while the scene colours are emptied but their map stays.
    after.settings = std::nullopt;
    ASSERT_TRUE(succeeded(NativeDocumentFieldEdits::apply(doc, before, after)));
    EXPECT_EQ(rootValue(doc, u"documentSettings"_qs),
              JSONValue(JSONObject{{u"layout"_qs, JSONObject{{u"paperType"_qs, u"a4"_qs}}},
                                   {u"sceneColors"_qs, JSONObject()}}));
    // Nothing differs: nothing is written.
    const auto heads = take(doc.heads());
    // Uses the same snapshot on both sides. Unchanged heads and an empty encoding show that no
    // empty change was recorded either.
    ASSERT_TRUE(succeeded(NativeDocumentFieldEdits::apply(doc, after, after)));
    EXPECT_TRUE(take(doc.heads()) == heads);
    EXPECT_EQ(take(doc.encodeChangesSince(heads)).size(), 0);
}

TEST(SharedDocumentFields, NotesKeyedByTypedKeys)
{
    // Two notes share one id, so the map has one entry and the later note wins. The id looks like
    // a number, yet its key still carries the string prefix.
    const JSONObject keyed = NativeDocumentFields::keyedNotes({note(u"7"_qs, u"a"_qs), note(u"7"_qs, u"later"_qs)});
    ASSERT_EQ(keyed.size(), 1);
    EXPECT_EQ(keyed.value(u"string:7"_qs).as<JSONObject>()->value(u"body"_qs), JSONValue(u"later"_qs));
}

} // namespace

namespace {

// Equal by canonical equivalence, yet the edit still writes the other code units.
TEST_F(DocumentFieldEditsTest, EquivalentTitlesAreEqualButStillWritten)
{
    AutomergeDocument doc = shared({line(1, u"A"_qs)});
    NativeDocumentFields before(take(NativeSharedScriptModel::quirewellModel(doc, u"s"_qs, false)));
    // Four code units here against five below, where the accent is a separate combining mark. The
    // last check compares code units, so it passes only if the five-unit form was stored.
    before.title = u"Caf\u00e9"_qs;
    NativeDocumentFields after = before;
    after.title = u"Cafe\u0301"_qs;
    EXPECT_TRUE(before == after);
    ASSERT_TRUE(succeeded(NativeDocumentFieldEdits::apply(doc, before, after)));
    EXPECT_EQ(take(NativeSharedScriptModel::quirewellModel(doc, u"s"_qs, false)).meta.title, u"Cafe\u0301"_qs);
}

} // namespace
