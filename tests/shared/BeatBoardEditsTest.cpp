/*
 * Checks how edits of a beat board are written into an Automerge document and how its cards are
 * read back. The document tests build one with withCards(), pass edit() the board as the writer
 * saw it and as they left it, and then look at the patches or at the cards now shown. A deleted
 * card keeps its map and gets a deletedAs text, so hiding, restoring and the reuse of ids all turn
 * on that field. Tests with two writers load a saved copy under another actor and merge. Documents
 * change in place, so each step builds on the one before.
 */
#include "SharedTestEngine.h"

#include "model/NativeBeatIdentifier.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/SharedAutomergeValues.h"

namespace {

namespace Board = NativeBeatBoardEdits;

// The extra fields go in first and id, title and note are inserted over them, so the named
// arguments win if a key appears twice. The id is a JSONValue because numbers, texts and even true
// are used as ids.
JSONObject card(const JSONValue& id, const QString& title, const QString& note = {}, const JSONObject& more = {})
{
    JSONObject made = more;
    made.insert(u"id"_qs, id);
    made.insert(u"title"_qs, title);
    made.insert(u"note"_qs, note);
    return made;
}

// The key joins the kind of id and its value: 5 gives "number:5" and a text id gives "string:" and
// the text. The result is dereferenced unchecked, so use this only on cards whose id yields a key.
QString keyOf(const JSONObject& object)
{
    return *NativeBeatIdentifier::key(object);
}

const QString uuid = u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_qs;

// ids maps the key a new card came with to the id it was stored under instead, and is empty when
// each card kept its own. Empty bytes in made mean that the edit wrote nothing.
struct BoardEdit {
    QMap<QString, JSONValue> ids;
    NativeMadeChange made;
};

class BeatBoardEditsTest : public SharedModelFixture {
protected:
    // Documents that are to be merged need different letters for who, since Automerge tells
    // concurrent changes apart by their actor.
    AutomergeDocument withCards(const JSONArray& cards, char who = 'a')
    {
        QuirewellDocumentModel model = script({line(1, u"INT. ROOM - DAY"_qs, u"scene"_qs)});
        model.beats = cards;
        return take(
            NativeSharedScriptModel::create(model, u"user-1"_qs, u"owner@example.com"_qs, actor(who), fixedTime()));
    }

    // before is the board the writer was looking at, which need not match the document. Several
    // tests pass an outdated one on purpose to see how the difference is settled.
    static BoardEdit edit(AutomergeDocument& doc, const JSONArray& before, const JSONArray& after, bool inUndo = false)
    {
        BoardEdit result;
        result.made = changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
            auto ids = NativeSharedEditBodies::board(working, before, after, inUndo, fixedDraw);
            if (!ids)
                return std::unexpected(ids.error());
            result.ids = *ids;
            return {};
        });
        return result;
    }

    // Just the error of the body is passed on and its value is dropped. A test that needs the
    // value, such as the bool of acknowledgeRestored(), copies it into a captured variable.
    template<typename Write> static NativeMadeChange write(AutomergeDocument& doc, Write&& body)
    {
        return changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
            auto done = body(working);
            if (!done)
                return std::unexpected(done.error());
            return {};
        });
    }

    // The map of a hidden card is found as well, because a deletion leaves it on the board. A key
    // that was never on the board must not be passed, as the optional is dereferenced unchecked.
    static AutomergeObjectId cardMap(const AutomergeDocument& doc, const QString& key)
    {
        return *take(Board::cardObject(doc, key));
    }

    // Reads the field as it is stored. This tells an integer from a double and a text object from
    // a plain string, and gives nullopt for a field that is absent.
    static std::optional<AutomergeValue> raw(const AutomergeDocument& doc, const QString& key, const QString& field)
    {
        return take(doc.get(cardMap(doc, key), field));
    }

    static QStringList titles(const AutomergeDocument& doc)
    {
        QStringList shown;
        for (const JSONObject& object : take(Board::cards(doc)))
            shown.append(object.value(u"title"_qs).as<QString>() ? *object.value(u"title"_qs).as<QString>()
                                                                 : QString());
        return shown;
    }
};

TEST_F(BeatBoardEditsTest, CardKeysAreTheDocumentsKeys)
{
    // The ids sit where number formats differ: 1e16 must be written out in full and 1e-7 with an
    // exponent, as JavaScript prints them. A key formatted in another way would not find its card.
    const JSONArray cards{card(1e16, u"Big"_qs), card(1e-7, u"Small"_qs), card(12, u"Twelve"_qs),
                          card(-3, u"Minus"_qs), card(2.5, u"Half"_qs),   card(u"abc"_qs, u"Text"_qs)};

    AutomergeDocument doc = withCards(cards);

    const QStringList stored = take(doc.keys(*take(Board::board(doc))));
    QStringList keys;
    for (const JSONValue& value : cards)
        keys.append(keyOf(*value.as<JSONObject>()));
    // The keys are compared as sets because their order in the map does not matter here. The card
    // count below shows that no two ids fell on the same key.
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()), QSet<QString>(keys.begin(), keys.end()));
    EXPECT_TRUE(keys.contains(u"number:10000000000000000"_qs));
    EXPECT_TRUE(keys.contains(u"number:1e-7"_qs));
    EXPECT_EQ(take(Board::cards(doc)).size(), cards.size());
}

TEST_F(BeatBoardEditsTest, HiddenRestoredAndLiveCards)
{
    AutomergeDocument doc = withCards({card(1, u"Hidden"_qs, u"note"_qs), card(2, u"Edited"_qs, u"note"_qs),
                                       card(3, u"Numbered"_qs), card(4, u""_qs, u""_qs)});
    write(doc, [&](AutomergeDocument& w) -> SharedResult<void> {
        // A mark is the title, a NUL and the note as they were at deletion. Card 1 still matches
        // and stays hidden; card 2 has "note" where its mark says "not", so it is shown as
        // restored. Card 3 has a number, which does not count as a mark. Card 4 is empty, so a
        // lone NUL matches it.
        for (const auto& [key, mark] :
             QList<std::pair<QString, AutomergeScalar>>{{u"number:1"_qs, u"Hidden"_qs + QChar(0) + u"note"_qs},
                                                        {u"number:2"_qs, u"Edited"_qs + QChar(0) + u"not"_qs},
                                                        {u"number:3"_qs, 7.0},
                                                        {u"number:4"_qs, QString(QChar(0))}})
            if (auto put = w.put(cardMap(w, key), u"deletedAs"_qs, mark); !put)
                return std::unexpected(SharedModelError(put.error()));
        return {};
    });

    const QList<JSONObject> shown = take(Board::cards(doc));

    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].value(u"title"_qs), JSONValue(u"Edited"_qs));
    EXPECT_EQ(shown[0].value(u"restored"_qs), JSONValue(true));
    // The mark stays in the document and is not handed to the board, which is told just that the
    // card was restored.
    EXPECT_FALSE(shown[0].contains(u"deletedAs"_qs));
    EXPECT_EQ(shown[1].value(u"title"_qs), JSONValue(u"Numbered"_qs));
    EXPECT_FALSE(shown[1].contains(u"restored"_qs));
    EXPECT_TRUE(take(Board::isHidden(doc, cardMap(doc, u"number:4"_qs))));
    // The model reader shows the same cards, without the restored mark.
    EXPECT_EQ(take(NativeSharedScriptModel::quirewellModel(doc, u"s"_qs, true)).beats.size(), 2);
}

TEST_F(BeatBoardEditsTest, BoardOrder)
{
    struct Case {
        const char* name;
        JSONObject a, b; // a is given first and must come second
    };
    // Order comes first, then the id. A text "1" is not a number and counts as 0, ahead of 2.
    // Among text ids "10" precedes "9" because its first character is lower, while the numbers 9
    // and 10 go by value. The id true is compared as "true" and so follows "s".
    const QList<Case> cases{
        {"a text order counts as 0", card(1, u"two"_qs, {}, {{u"order"_qs, 2}}),
         card(2, u"one"_qs, {}, {{u"order"_qs, u"1"_qs}})},
        {"numeric ids first", card(u"a"_qs, u"a"_qs), card(7, u"seven"_qs)},
        {"text ids by code units", card(u"9"_qs, u"nine"_qs), card(u"10"_qs, u"ten"_qs)},
        {"a true id reads as its text", card(true, u"t"_qs), card(u"s"_qs, u"s"_qs)},
        {"numbers by value", card(10, u"ten"_qs), card(9, u"nine"_qs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Board::sorted({c.a, c.b}), (QList<JSONObject>{c.b, c.a}));
    }
    // With equal order and equal id nothing decides between the cards, so they must stay in the
    // order given.
    const JSONObject first = card(1, u"x"_qs), twin = card(1, u"y"_qs);
    EXPECT_EQ(Board::sorted({first, twin}), (QList<JSONObject>{first, twin}));
}

TEST_F(BeatBoardEditsTest, SameAndUUID)
{
    // Both spell the same visible word, one with a single accented letter and one with a plain e
    // and a combining accent. They must count as different, since the text is compared without
    // normalization.
    const QString composed = QString::fromUtf8("caf\xC3\xA9"), decomposed = QString::fromUtf8("cafe\xCC\x81");
    struct Case {
        std::optional<JSONValue> a, b;
        bool same;
    };
    // An absent field differs from one that holds null, and the number 3 equals 3.0, also inside
    // an array. NaN is not equal even to itself, so a field holding it counts as changed each
    // time.
    const QList<Case> cases{
        {std::nullopt, std::nullopt, true},
        {std::nullopt, JSONValue(nullptr), false},
        {JSONValue(3), JSONValue(3.0), true},
        {JSONValue(u"1"_qs), JSONValue(1), false},
        {JSONValue(composed), JSONValue(decomposed), false},
        {JSONValue(JSONObject{{u"a"_qs, 1}}), JSONValue(JSONObject{{u"a"_qs, 1}, {u"b"_qs, 2}}), false},
        {JSONValue(JSONArray{1, u"x"_qs}), JSONValue(JSONArray{1.0, u"x"_qs}), true},
        {JSONValue(std::nan("")), JSONValue(std::nan("")), false},
    };
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Board::same(cases[i].a, cases[i].b), cases[i].same) << "case " << i;

    // Hyphens are required and either letter case will do. The braced form is refused although
    // QUuid itself can parse it, so parsing alone would not be enough for this check.
    EXPECT_TRUE(Board::isUUID(uuid));
    EXPECT_TRUE(Board::isUUID(uuid.toUpper()));
    for (const QString& text : {u"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"_qs, u"3f2504e04f8911d39a0c0305e82c3301"_qs,
                                u"3f2504e0-4f89-11d3-9a0c-0305e82c330g"_qs, u""_qs})
        EXPECT_FALSE(Board::isUUID(text)) << text.toStdString();
}

TEST(SharedBoardRebase, SplicesMoveOverTheConcurrentChange)
{
    struct Case {
        QString before, current;
        NativeSplice local;
        QList<NativeSplice> rebased;
        QString result;
    };
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // A position moves by what was inserted before it: "hi " shifts 6 to 9, and the emoji shifts 1
    // to 3 because it is two UTF-16 units. Where both inserted at the same place, the local text
    // goes first. If the local removal hits text already replaced, just the insertion is left,
    // placed after the replacement.
    const QList<Case> cases{
        {u"abc"_qs, u"abc"_qs, {2, 0, u"X"_qs}, {{2, 0, u"X"_qs}}, u"abXc"_qs},
        {u"hello world"_qs,
         u"hi hello world"_qs,
         {6, 0, u"there "_qs},
         {{9, 0, u"there "_qs}},
         u"hi hello there world"_qs},
        {u"abcdef"_qs, u"abZZef"_qs, {2, 2, u"X"_qs}, {{4, 0, u"X"_qs}}, u"abZZXef"_qs},
        {u"abcdef"_qs, u"abXdef"_qs, {1, 4, u""_qs}, {{3, 2, u""_qs}, {1, 1, u""_qs}}, u"aXf"_qs},
        {u"abc"_qs, u"aYbc"_qs, {1, 0, u"X"_qs}, {{1, 0, u"X"_qs}}, u"aXYbc"_qs},
        {u"ab"_qs, smile + u"ab"_qs, {1, 0, u"X"_qs}, {{3, 0, u"X"_qs}}, smile + u"aXb"_qs},
        {u"abc"_qs, u"abc"_qs, {1, 0, u""_qs}, {}, u"abc"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        const QList<NativeSplice> rebased = Board::rebaseSplice(c.before, c.current, c.local);
        EXPECT_EQ(rebased, c.rebased);
        QString text = c.current;
        // The splices are applied in list order, which runs from back to front. In "abXdef"
        // removing 2 at index 3 and then 1 at index 1 gives "aXf"; the first removal does not
        // shift the second.
        for (const NativeSplice& splice : rebased)
            text.replace(splice.index, splice.remove, splice.insert);
        EXPECT_EQ(text, c.result);
    }
}

TEST_F(BeatBoardEditsTest, WritesAreAsSmallAsTheChange)
{
    const JSONObject act = card(1, u"Act"_qs, u"n"_qs, {{u"x"_qs, 0}, {u"y"_qs, 0}, {u"color"_qs, u"white"_qs}});
    AutomergeDocument doc = withCards({act});

    JSONObject moved = act;
    moved.insert(u"x"_qs, 40);
    const BoardEdit move = edit(doc, {act}, {moved});
    // The writer changed x alone, yet y is written too: the position is stored as a pair.
    ASSERT_EQ(move.made.patches.size(), 2);
    EXPECT_EQ(move.made.patches[0].prop, AutomergeProp(u"x"_qs));
    EXPECT_EQ(move.made.patches[1].prop, AutomergeProp(u"y"_qs));
    EXPECT_TRUE(edit(doc, {moved}, {moved}).made.bytes.isEmpty());
    // The board already at the place the writer moves to: nothing to write.
    EXPECT_TRUE(edit(doc, {act}, {moved}).made.bytes.isEmpty());

    JSONObject titled = moved;
    titled.insert(u"title"_qs, u"Act One"_qs);
    const BoardEdit retitle = edit(doc, {moved}, {titled});
    ASSERT_EQ(retitle.made.patches.size(), 1);
    EXPECT_EQ(retitle.made.patches[0].action, AutomergePatch::Action::SpliceText);
    // "Act" became "Act One", so the patch inserts " One" at index 3 of the text object. Replacing
    // the whole title would give a concurrent edit of it nothing to merge with.
    EXPECT_EQ(retitle.made.patches[0].prop, AutomergeProp(qint64(3)));
    EXPECT_EQ(retitle.made.patches[0].text, u" One"_qs);

    JSONObject uncoloured = titled;
    uncoloured.remove(u"color"_qs);
    // A field that is in the before card and missing from the after card is deleted from the map,
    // not set to null or to an empty value.
    const BoardEdit removal = edit(doc, {titled}, {uncoloured});
    ASSERT_EQ(removal.made.patches.size(), 1);
    EXPECT_EQ(removal.made.patches[0].action, AutomergePatch::Action::Delete);
    EXPECT_FALSE(raw(doc, keyOf(act), u"color"_qs).has_value());
    EXPECT_TRUE(edit(doc, {}, {}).made.bytes.isEmpty());
}

TEST_F(BeatBoardEditsTest, NumbersOfNewCardsAndOfLaterWrites)
{
    AutomergeDocument doc = withCards({});
    const JSONObject fresh =
        card(uuid, u"New"_qs, {}, {{u"x"_qs, 0}, {u"y"_qs, 2.5}, {u"restored"_qs, true}, {u"deletedAs"_qs, u"x"_qs}});
    const BoardEdit added = edit(doc, {}, {fresh});
    // The id is a UUID and its key is free, so the card keeps it and no replacement is reported.
    EXPECT_TRUE(added.ids.isEmpty());
    const QString key = u"string:"_qs + uuid;
    // A new card stores even the whole number 0 as a double, whereas the later move below stores
    // -5 and 10 as integers. Readers must accept both forms for the same field.
    EXPECT_TRUE(std::holds_alternative<double>(*raw(doc, key, u"x"_qs)));
    // restored and deletedAs belong to the document's own bookkeeping. If they were taken from the
    // writer's card, a new card could arrive already marked as deleted.
    EXPECT_FALSE(raw(doc, key, u"restored"_qs).has_value());
    EXPECT_FALSE(raw(doc, key, u"deletedAs"_qs).has_value());

    JSONObject moved = fresh;
    moved.insert(u"x"_qs, -5);
    moved.insert(u"y"_qs, 10);
    edit(doc, {fresh}, {moved});

    EXPECT_EQ(*raw(doc, key, u"x"_qs), AutomergeValue(qint64(-5)));
    EXPECT_EQ(*raw(doc, key, u"y"_qs), AutomergeValue(qint64(10)));
    EXPECT_EQ(take(Board::cards(doc))[0].value(u"x"_qs), JSONValue(-5));
}

TEST_F(BeatBoardEditsTest, NewCardIds)
{
    AutomergeDocument doc = withCards({card(uuid, u"Hidden one"_qs), card(3, u"Three"_qs)});
    // The card with the UUID is deleted; its key stays taken.
    edit(doc, {card(uuid, u"Hidden one"_qs)}, {});

    const JSONArray before{card(3, u"Three"_qs)};
    // Copy asks for the id of a live card and Again for that of a hidden one, so both get new ids.
    // Fresh brings an unused UUID and keeps it, which leaves two entries in ids.
    const BoardEdit added = edit(doc, before,
                                 {card(3, u"Three"_qs), card(3, u"Copy"_qs), card(uuid, u"Again"_qs),
                                  card(u"3f2504e0-4f89-11d3-9a0c-0305e82c3302"_qs, u"Fresh"_qs)});

    ASSERT_EQ(added.ids.size(), 2);
    ASSERT_TRUE(added.ids.contains(u"number:3"_qs));
    ASSERT_TRUE(added.ids.contains(u"string:"_qs + uuid));
    for (const JSONValue& id : added.ids) {
        const double number = *id.as<double>();
        EXPECT_GE(number, 1000000001);
        // The upper bound lies below 2^53, so a double holds each of these ids exactly and the key
        // made from it stays the same.
        EXPECT_LE(number, 281474976710655);
    }
    // Both ids come from the same edit, so the second has to avoid the first as well as the keys
    // already on the board. Being numbers, they also sort ahead of the text id of Fresh.
    EXPECT_NE(added.ids.value(u"number:3"_qs), added.ids.value(u"string:"_qs + uuid));
    // The script's cards took their places as order; the new ones carry none, so they count as 0.
    EXPECT_EQ(titles(doc), (QStringList{u"Copy"_qs, u"Again"_qs, u"Fresh"_qs, u"Three"_qs}));
}

TEST_F(BeatBoardEditsTest, UndoOfADeletionRevivesTheHiddenCard)
{
    const JSONObject beat = card(5, u"Beat"_qs, u"note"_qs, {{u"color"_qs, u"red"_qs}});
    AutomergeDocument doc = withCards({beat});
    edit(doc, {beat}, {});
    ASSERT_TRUE(take(Board::cards(doc)).isEmpty());
    JSONObject undone = beat;
    undone.insert(u"color"_qs, u"blue"_qs);

    // With inUndo set, a card whose key belongs to a hidden one is brought back in its own map and
    // then set to the given fields, here blue instead of red. It keeps id 5 and carries no
    // restored mark.
    const BoardEdit revived = edit(doc, {}, {undone}, true);

    EXPECT_TRUE(revived.ids.isEmpty());
    const QList<JSONObject> shown = take(Board::cards(doc));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].value(u"id"_qs), JSONValue(5));
    EXPECT_EQ(shown[0].value(u"color"_qs), JSONValue(u"blue"_qs));
    EXPECT_FALSE(shown[0].contains(u"restored"_qs));
    // Reviving a card that is not hidden writes nothing; outside undo it is added again under a new id.
    EXPECT_TRUE(edit(doc, {}, {undone}, true).made.bytes.isEmpty());
    edit(doc, {undone}, {});
    const BoardEdit again = edit(doc, {}, {undone}, false);
    EXPECT_EQ(again.ids.size(), 1);
    EXPECT_EQ(take(Board::cards(doc)).size(), 1);
    // The board now holds two maps for one visible card: the hidden original under "number:5" and
    // the copy under its new id.
    EXPECT_EQ(take(doc.keys(*take(Board::board(doc)))).size(), 2);
}

TEST_F(BeatBoardEditsTest, DeletionsHideOnlyTheTextTheWriterSaw)
{
    const JSONObject beat = card(1, u"Title"_qs, u"note"_qs);
    AutomergeDocument doc = withCards({beat, card(2, u"Other"_qs)});
    // The writer's board still shows the older title.
    JSONObject stale = beat;
    stale.insert(u"title"_qs, u"Old title"_qs);

    // The mark is made from the board the writer saw, "Old title" and the note. It does not match
    // the stored "Title", so the card stays visible as restored instead of losing text the writer
    // never read.
    edit(doc, {stale, card(2, u"Other"_qs)}, {card(2, u"Other"_qs)});

    EXPECT_EQ(titles(doc), (QStringList{u"Title"_qs, u"Other"_qs}));
    EXPECT_EQ(take(Board::cards(doc))[0].value(u"restored"_qs), JSONValue(true));
    edit(doc, {card(2, u"Other"_qs)}, {});
    ASSERT_EQ(titles(doc), QStringList{u"Title"_qs});
    // Card 2 is already hidden, so deleting it again from an outdated board must not add another
    // change.
    EXPECT_TRUE(edit(doc, {card(2, u"Other"_qs)}, {}).made.bytes.isEmpty());
}

TEST_F(BeatBoardEditsTest, ACardDeletedWhileItsNoteIsEditedComesBackRestored)
{
    const JSONObject beat = card(1, u"Chase"_qs, u"They run"_qs);
    AutomergeDocument a = withCards({beat}, 'a');
    // The second document is loaded from the first one's saved bytes, so both share the history in
    // which the card was made. Two documents built separately would each hold a card of their own.
    AutomergeDocument b = take(AutomergeDocument::load(host, take(a.save()), actor('b')));
    edit(a, {beat}, {});
    JSONObject noted = beat;
    noted.insert(u"note"_qs, u"They run fast"_qs);
    edit(b, {beat}, {noted});

    // Merging runs both ways and the loop then checks both documents, since the outcome must not
    // depend on who merged first.
    ASSERT_TRUE(a.merge(b).has_value());
    ASSERT_TRUE(b.merge(a).has_value());

    for (AutomergeDocument* doc : {&a, &b}) {
        const QList<JSONObject> shown = take(Board::cards(*doc));
        ASSERT_EQ(shown.size(), 1);
        // The deletion recorded "They run" and the merged note reads "They run fast". The mark no
        // longer matches, so the edit survives and the card is shown as restored.
        EXPECT_EQ(shown[0].value(u"note"_qs), JSONValue(u"They run fast"_qs));
        EXPECT_EQ(shown[0].value(u"restored"_qs), JSONValue(true));
    }
    // Acknowledging drops the mark once; a hidden card is never acknowledged back.
    bool removed = false;
    write(a, [&](AutomergeDocument& w) -> SharedResult<bool> {
        auto done = Board::acknowledgeRestored(w, keyOf(beat));
        removed = done.value_or(false);
        return done;
    });
    EXPECT_TRUE(removed);
    EXPECT_FALSE(take(Board::cards(a))[0].contains(u"restored"_qs));
    // The mark is gone after the first call, so there is nothing left to remove and the second
    // call writes no change.
    EXPECT_TRUE(
        write(a, [&](AutomergeDocument& w) { return Board::acknowledgeRestored(w, keyOf(beat)); }).bytes.isEmpty());
}

TEST_F(BeatBoardEditsTest, TextEditsOfHiddenRestoredAndPlainTitles)
{
    const JSONObject beat = card(1, u"Chase"_qs, u"Run"_qs);
    AutomergeDocument doc = withCards({beat});
    const QString key = keyOf(beat);
    edit(doc, {beat}, {});

    // An edit of a hidden card brings it back restored; an edit of a restored card acknowledges it.
    write(doc, [&](AutomergeDocument& w) { return Board::editCardText(w, key, u"note"_qs, u"Run"_qs, u"Run!"_qs); });
    // The edit leaves the mark where it is. The card reappears because the mark still ends in
    // "Run" while the note now reads "Run!".
    EXPECT_TRUE(raw(doc, key, u"deletedAs"_qs).has_value());
    EXPECT_EQ(take(Board::cards(doc))[0].value(u"restored"_qs), JSONValue(true));
    write(doc, [&](AutomergeDocument& w) { return Board::editCardText(w, key, u"note"_qs, u"Run!"_qs, u"Run!!"_qs); });
    EXPECT_FALSE(raw(doc, key, u"deletedAs"_qs).has_value());

    // A title another client stored as a plain string becomes a text object; the same text writes nothing.
    write(doc, [&](AutomergeDocument& w) {
        return SharedAutomergeValues::lift(w.put(cardMap(w, key), u"title"_qs, u"Plain"_qs));
    });
    // The document already reads "Plain", so nothing is written even though the title is still a
    // plain string. It becomes a text object at the next edit that really changes it.
    EXPECT_TRUE(write(doc, [&](AutomergeDocument& w) {
                    return Board::editCardText(w, key, u"title"_qs, u"Old"_qs, u"Plain"_qs);
                }).bytes.isEmpty());
    write(doc,
          [&](AutomergeDocument& w) { return Board::editCardText(w, key, u"title"_qs, u"Plain"_qs, u"Plainer"_qs); });
    EXPECT_TRUE(std::holds_alternative<AutomergeObject>(*raw(doc, key, u"title"_qs)));
    EXPECT_EQ(take(Board::cards(doc))[0].value(u"title"_qs), JSONValue(u"Plainer"_qs));

    // Positions count UTF-16 units: typing after an emoji lands after both of its units.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    write(doc, [&](AutomergeDocument& w) {
        return Board::editCardText(w, key, u"note"_qs, u"Run!!"_qs, smile + u"Run!!"_qs);
    });
    const NativeMadeChange typed = write(doc, [&](AutomergeDocument& w) {
        return Board::editCardText(w, key, u"note"_qs, smile + u"Run!!"_qs, smile + u"xRun!!"_qs);
    });
    ASSERT_EQ(typed.patches.size(), 1);
    // The emoji is a surrogate pair, so the typed x goes in at index 2. Counting characters would
    // give 1 and split the pair.
    EXPECT_EQ(typed.patches[0].prop, AutomergeProp(qint64(2)));
    // The flag starts as true and an error also leaves it true, so the check below passes only
    // when the edit of the unknown card really returned false.
    bool found = true;
    write(doc, [&](AutomergeDocument& w) -> SharedResult<bool> {
        auto done = Board::editCardText(w, u"number:99"_qs, u"note"_qs, {}, u"x"_qs);
        found = done.value_or(true);
        return done;
    });
    EXPECT_FALSE(found);
}

TEST_F(BeatBoardEditsTest, AConcurrentTitleEditIsKeptByTheRebase)
{
    const JSONObject beat = card(1, u"hello world"_qs);
    AutomergeDocument a = withCards({beat}, 'a');
    AutomergeDocument b = take(AutomergeDocument::load(host, take(a.save()), actor('b')));
    JSONObject theirs = beat;
    theirs.insert(u"title"_qs, u"hi hello world"_qs);
    edit(b, {beat}, {theirs});
    ASSERT_TRUE(a.merge(b).has_value());

    // This writer still saw "hello world".
    JSONObject mine = beat;
    mine.insert(u"title"_qs, u"hello there world"_qs);
    // The writer's change is an insertion of "there " at index 6 of the title they saw. The title
    // in the document has gained "hi " in front, so the insertion moves to index 9 and both edits
    // remain.
    edit(a, {beat}, {mine});

    EXPECT_EQ(titles(a), QStringList{u"hi hello there world"_qs});
}

TEST_F(BeatBoardEditsTest, ABoardEditShownFromUnknownHeadsIsWrittenAtTheCurrentOnes)
{
    const JSONObject beat = card(1, u"Beat"_qs);
    AutomergeDocument doc = withCards({beat});
    const AutomergeHeads older = take(doc.heads());
    JSONObject moved = beat;
    moved.insert(u"x"_qs, 10);
    moved.insert(u"y"_qs, 20);
    edit(doc, {beat}, {moved});
    // This copy gets a change that is never merged back, so its heads name a change the first
    // document does not have.
    AutomergeDocument elsewhere = take(AutomergeDocument::load(host, take(doc.save()), actor('c')));
    ASSERT_TRUE(elsewhere.put(AutomergeObjectId::root(), u"title"_qs, u"Elsewhere"_qs).has_value());
    const AutomergeHeads unknown = take(elsewhere.heads());

    EXPECT_EQ(take(NativeSharedEditBodies::boardHeads(doc, older)), older);
    // Heads the document does not know cannot be written at, so they fall back to the current
    // ones, just as missing heads do. Known older heads are returned unchanged.
    EXPECT_EQ(take(NativeSharedEditBodies::boardHeads(doc, unknown)), take(doc.heads()));
    EXPECT_EQ(take(NativeSharedEditBodies::boardHeads(doc, std::nullopt)), take(doc.heads()));

    // Written at the older heads, the title edit still lands beside the later move.
    JSONObject titled = beat;
    titled.insert(u"title"_qs, u"Beat two"_qs);
    // SharedAutomerge::change() is called directly because edit() offers no way to choose the
    // heads.
    auto made = SharedAutomerge::change(doc, take(NativeSharedEditBodies::boardHeads(doc, older)), nullptr,
                                        [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                                            // Neither of the two cards has x or y, so this edit
                                            // says nothing about the position, and the move made
                                            // after the older heads is kept.
                                            auto ids = NativeSharedEditBodies::board(working, {beat}, {titled}, false,
                                                                                     fixedDraw);
                                            if (!ids)
                                                return std::unexpected(ids.error());
                                            return {};
                                        });
    ASSERT_TRUE(made.has_value());
    const QList<JSONObject> shown = take(Board::cards(doc));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].value(u"title"_qs), JSONValue(u"Beat two"_qs));
    EXPECT_EQ(shown[0].value(u"x"_qs), JSONValue(10));
}

TEST_F(BeatBoardEditsTest, ABoardIsMadeForTheFirstCardAndMalformedEntriesAreSkipped)
{
    AutomergeDocument doc = withCards({});
    ASSERT_TRUE(doc.putObject(AutomergeObjectId::root(), u"beats"_qs, AutomergeObjectType::List).has_value());
    EXPECT_TRUE(take(Board::cards(doc)).isEmpty());
    // A list in the place of the board is read as no board at all, not as an error, which lets the
    // first added card make a proper one.
    EXPECT_FALSE(take(Board::board(doc)).has_value());

    // Entries that are not objects and cards with an empty id are passed over in both lists. They
    // are neither added nor taken for deletions, so just the card with the UUID is written.
    const BoardEdit added = edit(doc, {JSONValue(3), card(u""_qs, u"No id"_qs)},
                                 {JSONValue(u"text"_qs), card(u""_qs, u"No id"_qs), card(uuid, u"First"_qs)});

    EXPECT_TRUE(added.ids.isEmpty());
    EXPECT_EQ(titles(doc), QStringList{u"First"_qs});
}

} // namespace
