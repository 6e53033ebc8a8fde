/*
 * Checks that a view of the script's lines, kept current from Automerge patches, equals one read
 * afresh from the document. A view is first taken with rebuilt, then an edit made through changed,
 * or changes applied from another copy, gives patches; PatchTouch condenses these and update
 * applies them to the view and returns the ids whose shown form changed. When update answers
 * ShownLinesMismatch, the view has to be rebuilt. The patches must be those that lead from the
 * state the view was built at to the new one, so each test takes its view before the change it
 * follows. Random edits on two exchanging copies cover the broad case, and the smaller tests pin
 * down identities, counted ids, misfitting list changes, restored lines and reading the first
 * page.
 */
#include "ShownLinesTestSupport.h"

#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/SharedAutomergeValues.h"

#include <random>

namespace {

// The ids whose shown form differs between two views, as an update must report them.
QSet<qint64> differences(const ShownLines& before, const ShownLines& after)
{
    // Lines are matched by identity, not by id, because an id can be rewritten in place. Position
    // plays no part: a line that keeps its identity and its content but stands elsewhere adds
    // nothing to the result.
    QSet<qint64> ids;
    for (auto it = before.shown.cbegin(); it != before.shown.cend(); ++it) {
        const auto now = after.shown.constFind(it.key());
        if (now == after.shown.cend()) {
            ids.insert(it->element.id());
        } else if (!ShownLines::sameShown(*it, *now)) {
            // Both ids go in, as a rewritten id concerns two of them: a line going from id 2 to id
            // 7 gives {2, 7}. When the id is unchanged the set holds it once.
            ids.insert(it->element.id());
            ids.insert(now->element.id());
        }
    }
    // The first pass starts from the old lines and cannot see new ones, so this one adds the lines
    // found only in the later view.
    for (auto it = after.shown.cbegin(); it != after.shown.cend(); ++it) {
        if (!before.shown.contains(it.key()))
            ids.insert(it->element.id());
    }
    return ids;
}

::testing::AssertionResult sameView(const ShownLines& a, const ShownLines& b)
{
    // Compares what is listed and shown, in order, but not idOf, ids or keptEnds; a test that
    // cares about those compares them itself.
    if (a.items != b.items || a.listed != b.listed || a.uncached != b.uncached)
        return ::testing::AssertionFailure() << "items differ";
    // The same keys may come out in a different order from two containers, so a difference between
    // the lists counts only if the sets differ too.
    if (a.shown.keys() != b.shown.keys()
        && QSet(a.shown.keyBegin(), a.shown.keyEnd()) != QSet(b.shown.keyBegin(), b.shown.keyEnd()))
        return ::testing::AssertionFailure() << "shown lines differ";
    // Checked before the loop, which indexes both lists with the same i.
    if (a.elements.size() != b.elements.size())
        return ::testing::AssertionFailure() << a.elements.size() << " elements against " << b.elements.size();
    for (qsizetype i = 0; i < a.elements.size(); ++i) {
        if (!ShownLines::sameShown(a.elements[i], b.elements[i]))
            return ::testing::AssertionFailure()
                << "element " << i << " differs: " << a.elements[i].element.text().toStdString() << " against "
                << b.elements[i].element.text().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// One writer's copy of the script with the view the engine keeps of it.
struct Replica {
    AutomergeDocument doc;
    // Holds for doc as it stood at the last follow; an edit to doc without a follow would leave it
    // behind.
    ShownLines view;
    // Indexed by the receiving copy: the heads of this document when it last sent changes there.
    // They start empty, so the first batch reaches back to the beginning of the history, and a
    // copy leaves the slot of its own index unused.
    AutomergeHeads sentTo[2];
    // Replaced by the next edit that yields marks and emptied when an undo uses it.
    QList<NativeSharedUndoLine> undoable; // of this copy's last text edit
};

// Makes random edits and follows them. The choices made here come from one generator, so the seed
// named in a failure's trace replays the same choices.
class ShownLinesRandomEdits : public SharedModelFixture {
protected:
    std::mt19937_64 random{0};
    // The counters run on over all the seeds and are judged together once the last one is done.
    int incremental = 0;
    int rebuilds = 0;
    int undos = 0;

    quint64 draw() { return random(); }
    // Gives 0 to n - 1. n must be above zero, as the remainder by zero is undefined; callers add
    // one to a size or check for an empty list first.
    qsizetype below(qsizetype n) { return qsizetype(random() % quint64(n)); }

    QString someText()
    {
        // The pieces include an e with a separate combining accent and an emoji that takes two
        // UTF-16 units, so positions counted in characters and in units come apart.
        static const QStringList pieces{u"a"_qs, u"b"_qs,       u" "_qs,  u"x"_qs,
                                        u"é"_qs, u"e\u0301"_qs, u"😀"_qs, u"Night"_qs};
        QString text;
        for (qsizetype n = 1 + below(3); n > 0; --n)
            text += pieces[below(pieces.size())];
        return text;
    }

    // A position between whole characters.
    qsizetype boundary(const QString& text)
    {
        // The added one lets the end of the text be drawn, and makes an empty text give 0 rather
        // than a division by zero.
        qsizetype at = below(text.size() + 1);
        // Steps back out of a surrogate pair: in "a😀", of size 3, a draw of 2 lands between the
        // two halves and becomes 1. The end position is left alone, since there is no character
        // there to look at. An accent may still be parted from its letter.
        while (at > 0 && at < text.size() && text[at].isLowSurrogate())
            --at;
        return at;
    }

    qint64 freshId(const QList<ScreenplayElement>& lines)
    {
        for (;;) {
            // Ids run from 1 to 900000000 and are drawn again while a given line already has the
            // number.
            const qint64 id = 1 + qint64(random() % 900'000'000);
            if (std::none_of(lines.cbegin(), lines.cend(), [&](const ScreenplayElement& e) { return e.id() == id; }))
                return id;
        }
    }

    // One random edit the way the engine makes it; its patches.
    QList<AutomergePatch> edit(Replica& replica)
    {
        AutomergeDocument& doc = replica.doc;
        // The edit is described by two whole lists: before stays as read, after is altered below,
        // and the edit body gets both to work out what to write.
        const QList<ScreenplayElement> before = shownElements(doc);
        QList<ScreenplayElement> after = before;
        // Kinds 0 to 5 alter lines, 7 inserts one, 8 edits the board, 9 the title page and 10
        // undoes. Kind 6, and kind 10 when there is nothing to undo, end in the default case of
        // the switch and delete a line.
        const int kind = int(below(11));
        if (kind == 10 && !replica.undoable.isEmpty()) { // undo of this writer's last typing
            // Taking the marks out empties the replica's list, so the same typing is not undone
            // twice.
            const QList<NativeSharedUndoLine> lines = std::exchange(replica.undoable, {});
            ++undos;
            return changed(doc,
                           [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                               auto done = NativeSharedEditBodies::undo(working, lines);
                               if (!done)
                                   return std::unexpected(done.error());
                               return {};
                           })
                .patches;
        }
        // A change to the board cards instead of the lines; the view must still equal a rebuild
        // after following its patches.
        if (kind == 8) {
            const auto cards = take(NativeBeatBoardEdits::cards(doc));
            JSONArray was;
            for (const auto& card : cards)
                was.append(card);
            JSONArray next = was;
            // With cards present, adding, removing and retitling have a chance of one third each;
            // without any, adding is the one choice that works, as the other two draw an index
            // into the list.
            if (next.isEmpty() || below(3) == 0) {
                next.append(JSONObject{{u"id"_qs, double(freshId(before))},
                                       {u"title"_qs, someText()},
                                       {u"note"_qs, QString()},
                                       {u"order"_qs, double(below(5))}});
            } else if (below(2) == 0) {
                next.removeAt(below(next.size()));
            } else {
                auto& card = *next[below(next.size())].as<JSONObject>();
                card.insert(u"title"_qs, someText());
            }
            return changed(doc,
                           [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                               auto done =
                                   NativeSharedEditBodies::board(working, was, next, false, [this] { return draw(); });
                               if (!done)
                                   return std::unexpected(done.error());
                               return {};
                           })
                .patches;
        }
        if (kind == 9) {
            // Writes to the root object outside the elements list, so the patches handed to the
            // view also include ones that concern no line.
            return changed(doc,
                           [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                               return NativeSharedScriptModel::putWhole(working, AutomergeObjectId::root(),
                                                                        u"titlePage"_qs,
                                                                        JSONObject{{u"title"_qs, someText()}}, {});
                           })
                .patches;
        }
        // An empty script takes this path whatever line edit was drawn, because the other branch
        // needs a line to pick. The position may be one past the last line, which appends.
        if (after.isEmpty() || kind == 7) {
            after.insert(below(after.size() + 1), line(freshId(after), someText()));
        } else {
            const qsizetype i = below(after.size());
            ScreenplayElement& chosen = after[i];
            // A copy, needed because some cases still read the old text after chosen has been
            // given a new one.
            const QString text = chosen.text();
            switch (kind) {
            case 0: { // typing
                // The rest of the line moves behind the new text; at 0 or at the full length this
                // types at an end.
                const qsizetype at = boundary(text);
                chosen.setText(text.first(at) + someText() + text.sliced(at));
                break;
            }
            case 1: { // deleting a few characters
                // The two positions are drawn independently, so they can come in either order,
                // hence the swap, or be equal, which deletes nothing.
                qsizetype from = boundary(text), to = boundary(text);
                if (from > to)
                    std::swap(from, to);
                chosen.setText(text.first(from) + text.sliced(to));
                break;
            }
            case 2: { // Return inside a line
                const qsizetype at = boundary(text);
                // The first half keeps the id and the second becomes a new line: "Night" cut at 2
                // leaves "Ni" followed by a new "ght". The text is set before the insert because
                // inserting can move the list's storage and leave chosen dangling.
                chosen.setText(text.first(at));
                after.insert(i + 1, line(freshId(after), text.sliced(at)));
                break;
            }
            case 3: // joining with the next line
                // The last line has nothing to join with, so the edit then leaves the lines as
                // they were. As above, chosen is written before the list is altered.
                if (i + 1 < after.size()) {
                    chosen.setText(text + after[i + 1].text());
                    after.removeAt(i + 1);
                }
                break;
            case 4: { // moving a line
                // The target is drawn after the line is taken out, so it fits the shorter list and
                // may be the old place again.
                const ScreenplayElement moved = after.takeAt(i);
                after.insert(below(after.size() + 1), moved);
                break;
            }
            case 5: { // a field
                static const QStringList types{u"action"_qs, u"scene"_qs, u"character"_qs, u"dialogue"_qs};
                // The type drawn may be the one the line has already, which gives an edit without
                // a visible change.
                chosen.setTypeName(types[below(types.size())]);
                break;
            }
            default: // deleting the line
                after.removeAt(i);
                break;
            }
        }
        // The edit body fills this list through the pointer passed last.
        QList<NativeSharedUndoLine> marks;
        auto patches = changed(doc, [&](AutomergeDocument& working, const NativeChangeAt& at) -> SharedResult<void> {
                           auto done = NativeSharedEditBodies::elements(
                               working, at, before, after, std::nullopt, std::nullopt, false, [this] { return draw(); },
                               {}, &marks);
                           if (!done)
                               return std::unexpected(done.error());
                           return {};
                       }).patches;
        // An edit without marks leaves the earlier ones in place, so an undo may come several
        // edits after the typing it reverts, with changes from the other copy in between.
        if (!marks.isEmpty())
            replica.undoable = marks;
        return patches;
    }

    // What the engine does after every change: update, or rebuild when the patches cannot be followed;
    // then the view must be what a rebuild gives, and the reported ids what changed.
    void follow(Replica& replica, const QList<AutomergePatch>& patches)
    {
        // Comes ahead of both the copy and the update: the copy is then the exact state the update
        // starts from, and the kept ends read further down belong to this one update.
        replica.view.keepEnds();
        const ShownLines before = replica.view;
        auto result = replica.view.update(replica.doc, PatchTouch(patches, objectIdentity));
        const ShownLines fresh = rebuilt(replica.doc);
        if (!result) {
            // A mismatch is the one accepted failure; any other error ends the check.
            ASSERT_TRUE(std::holds_alternative<ShownLinesMismatch>(result.error()));
            ++rebuilds;
            // The view that could not follow is replaced whole, so the next round starts from a
            // correct one. There is nothing left to compare, as it now is the rebuild.
            replica.view = fresh;
            return;
        }
        ++incremental;
        // A failed assertion leaves this method alone and not the test, which is why the test
        // looks at HasFatalFailure after its calls.
        ASSERT_TRUE(sameView(replica.view, fresh));
        // Compared here because sameView leaves the ids out.
        EXPECT_EQ(replica.view.idOf, fresh.idOf);
        EXPECT_EQ(replica.view.ids, fresh.ids);
        // Equality in both directions: a missing id would leave an old line on screen, and an
        // extra one would report a line that did not change.
        EXPECT_EQ(*result, differences(before, replica.view));
        // The lines it says were kept at either end are the lines that stood there, in their places.
        if (const auto kept = replica.view.keptEnds) {
            ++keptKnown;
            const QList<NativeVisibleElement>& was = before.elements;
            const QList<NativeVisibleElement>& now = replica.view.elements;
            // The counts may be larger than either list, so they are capped before they serve as
            // indexes.
            for (qsizetype i = 0; i < std::min({kept->front, was.size(), now.size()}); ++i)
                ASSERT_TRUE(ShownLines::sameShown(was[i], now[i])) << "front " << i;
            // Counted from the end, so that lists of different lengths line up: after one line is
            // inserted near the top, the last old line is compared with the last new one although
            // their indexes differ by one.
            for (qsizetype j = 0; j < std::min({kept->back, was.size(), now.size()}); ++j)
                ASSERT_TRUE(ShownLines::sameShown(was[was.size() - 1 - j], now[now.size() - 1 - j])) << "back " << j;
            // If both counts cover the whole old list, nothing was ruled out. Otherwise a change
            // lies between the ends: when the second of five lines is rewritten, front can be at
            // most 1 and back at most 3, together 4 of 5.
            if (kept->front < was.size() || kept->back < was.size()) {
                ++keptNarrowed;
                // What lies between holds whatever changed: the two ends never overlap.
                ASSERT_LE(kept->front + kept->back, std::min(was.size(), now.size()));
            }
        }
    }
    // Updates that gave kept ends at all; keptNarrowed counts those among them where at least one
    // end stops short of the whole old list.
    int keptKnown = 0;
    int keptNarrowed = 0;
};

TEST_F(ShownLinesRandomEdits, AnUpdateEqualsARebuildOverRandomEditsAndUndoOnTwoCopies)
{
    for (quint64 seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        random.seed(seed);
        QuirewellDocumentModel model =
            script({line(1, u"INT. KITCHEN - NIGHT"_qs, u"scene"_qs), line(2, u"Ann pours coffee."_qs),
                    line(3, u"ANN"_qs, u"character"_qs), line(4, u"Late again."_qs, u"dialogue"_qs)});
        // The first copy creates the script; the second starts as an empty document under another
        // actor.
        Replica copies[2] = {
            {take(NativeSharedScriptModel::create(model, u"user-1"_qs, u"ann@example.com"_qs, actor('a'), fixedTime())),
             {},
             {},
             {}},
            {take(AutomergeDocument::create(host, actor('b'))), {}, {}, {}}};
        // The second copy loads the first one's history instead of creating a script of its own,
        // so both hold the same list and line objects and their later edits merge.
        ASSERT_TRUE(copies[1].doc.applyEncodedChanges(take(copies[0].doc.save())).has_value());
        for (auto& copy : copies)
            copy.view = rebuilt(copy.doc);

        // 120 edits for each of four seeds, 480 in all, plus the exchanges.
        for (int round = 0; round < 120; ++round) {
            const qsizetype who = below(2);
            Replica& writer = copies[who];
            follow(writer, edit(writer));
            // A copy is sent to after one edit in four on average, so a batch often spans several
            // edits and meets edits the reader made meanwhile.
            if (below(4) == 0) { // the other copy takes what it has not seen, as one batch
                Replica& reader = copies[1 - who];
                // The batch reaches back to the heads last sent, so it can include changes the
                // writer itself got from the reader; Automerge passes over changes a document
                // already has.
                const QByteArray bytes = take(writer.doc.encodeChangesSince(writer.sentTo[1 - who]));
                // Taken with no edit in between, so the next batch starts exactly where this one
                // ends.
                writer.sentTo[1 - who] = take(writer.doc.heads());
                follow(reader, take(reader.doc.applyEncodedChangesWithPatches(bytes)));
            }
            // Stops at the first broken view; later rounds would build on it and bury the cause.
            if (HasFatalFailure())
                return;
        }
        // A last exchange both ways. The second copy receives first and then holds everything, and
        // what it sends back completes the first copy. The sent heads need no update, as nothing
        // is sent afterwards.
        for (qsizetype who : {0, 1}) {
            Replica& reader = copies[1 - who];
            follow(reader,
                   take(reader.doc.applyEncodedChangesWithPatches(
                       take(copies[who].doc.encodeChangesSince(copies[who].sentTo[1 - who])))));
        }
        // Both documents now hold the same changes, so the two views must agree although they got
        // there by different patches and in a different order.
        EXPECT_TRUE(sameView(copies[0].view, copies[1].view));
    }
    // Most changes are followed line by line; only some need the whole list read again.
    EXPECT_GT(incremental, 4 * rebuilds);
    // Many of those (the ones that rewrite or insert lines in place) say which lines at either end stayed.
    EXPECT_GT(keptNarrowed, incremental / 4);
    EXPECT_GE(keptKnown, keptNarrowed);
    // Shows that the undo branch really ran. Kind 10 comes up about 44 times in 480 draws, and
    // some of those find nothing to undo.
    EXPECT_GT(undos, 10);
}

class ShownLinesTest : public SharedModelFixture {
protected:
    AutomergeDocument scriptOf(const QList<ScreenplayElement>& lines)
    {
        return take(NativeSharedScriptModel::create(script(lines), u"user-1"_qs, u"ann@example.com"_qs, actor('a'),
                                                    fixedTime()));
    }

    // The list object stored under the root key "elements". The document must have one, as the
    // lookup is dereferenced unchecked.
    static AutomergeObjectId list(const AutomergeDocument& doc)
    {
        return *SharedAutomergeValues::objectOf(take(doc.get(AutomergeObjectId::root(), u"elements"_qs)),
                                                AutomergeObjectType::List);
    }

    // Pairs the line object at an index with its identity. The entry there must be a line with an
    // identity, since neither is checked before use.
    static NativeListItem itemAt(const AutomergeDocument& doc, qsizetype index)
    {
        const auto map = *take(NativeSharedScriptModel::elementLines(doc))[index];
        return {*objectIdentity(map), map};
    }
};

TEST_F(ShownLinesTest, ARebuildListsEveryEntryAndShowsTheVisibleMaps)
{
    AutomergeDocument doc = scriptOf({line(1, u"One"_qs), line(2, u"Two"_qs)});
    const auto elements = list(doc);
    // The list becomes One, a plain value, Two, a text object. The second insert goes to index 3
    // because the first has already moved Two to index 2.
    changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
        if (auto done = working.insert(elements, 1, AutomergeScalar(u"not a line"_qs)); !done)
            return std::unexpected(SharedModelError(done.error()));
        if (auto done = working.insertObject(elements, 3, AutomergeObjectType::Text); !done)
            return std::unexpected(SharedModelError(done.error()));
        return {};
    });

    const ShownLines lines = rebuilt(doc);

    ASSERT_EQ(lines.items.size(), 4);
    // An entry that is no line keeps an empty slot, so an index into items stays the index in the
    // document's list, which list patches refer to.
    EXPECT_TRUE(lines.items[0] && lines.items[2]);
    EXPECT_FALSE(lines.items[1] || lines.items[3]);
    EXPECT_EQ(lines.listed.size(), 2);
    ASSERT_EQ(lines.elements.size(), 2);
    // Two is the second element although it is the third item: elements skips the empty slots.
    EXPECT_EQ(lines.elements[1].element.text(), u"Two"_qs);
    EXPECT_TRUE(sameView(rebuilt(scriptOf({})), ShownLines{}));
}

TEST_F(ShownLinesTest, LinesWithoutIdentityLeaveOnlyTheElementsAndEveryUpdateRebuilds)
{
    AutomergeDocument doc = scriptOf({line(1, u"One"_qs), line(2, u"Two"_qs)});
    const AutomergeObjectId second = itemAt(doc, 1).object;
    // One line without an identity is enough to make the whole view uncached, even though the
    // other line can be identified.
    const NativeObjectIdentityLookup blind = [&](const AutomergeObjectId& id) {
        return id == second ? std::nullopt : objectIdentity(id);
    };

    const ShownLines lines = rebuilt(doc, blind);
    ShownLines updated = lines;
    // Even a touch that names no change is refused, because an uncached view has nothing to apply
    // patches to.
    auto result = updated.update(doc, PatchTouch());

    EXPECT_TRUE(lines.uncached);
    EXPECT_TRUE(lines.items.isEmpty() && lines.listed.isEmpty() && lines.shown.isEmpty());
    // The elements are still complete, so an uncached view can be displayed; it just cannot be
    // followed.
    EXPECT_EQ(lines.elements, take(NativeSharedScriptModel::visibleElements(doc)));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(std::holds_alternative<ShownLinesMismatch>(result.error()));
    // The refused update left the view as it was.
    EXPECT_TRUE(sameView(updated, lines));
}

TEST_F(ShownLinesTest, TheCountedIdsHoldHiddenLinesFollowIdsRewrittenInPlaceAndAreReadWholeWhenMissing)
{
    AutomergeDocument doc = scriptOf({line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)});
    ShownLines followed = rebuilt(doc);
    const auto elements = list(doc);
    const NativeMadeChange made =
        changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
            // The second line deleted (hidden, still listed), an entry that is no line, and the third line's id
            // rewritten by another writer.
            const auto second =
                *SharedAutomergeValues::objectOf(take(working.get(elements, qint64(1))), AutomergeObjectType::Map);
            const auto third =
                *SharedAutomergeValues::objectOf(take(working.get(elements, qint64(2))), AutomergeObjectType::Map);
            // The stored text equals the line's current text, and that is what hides the line;
            // with a different text it would be shown and marked restored.
            if (auto done = working.put(second, u"deletedAs"_qs, AutomergeScalar(u"Two"_qs)); !done)
                return std::unexpected(SharedModelError(done.error()));
            if (auto done = working.insert(elements, 3, AutomergeScalar(u"not a line"_qs)); !done)
                return std::unexpected(SharedModelError(done.error()));
            if (auto done = working.put(third, u"id"_qs, AutomergeScalar(qint64(77))); !done)
                return std::unexpected(SharedModelError(done.error()));
            return {};
        });
    NativeElementIds expected;
    // Three lines and the plain value are four entries, while the ids come from the lines alone: 2
    // still counts although its line is hidden, and 77 has taken the place of 3.
    expected.entries = 4;
    for (qint64 id : {1, 2, 77})
        expected.add(id);

    EXPECT_EQ(rebuilt(doc).ids, expected);
    // The followed view has to reach the same counts from the patches that the rebuild above gets
    // from the document.
    ASSERT_TRUE(followed.update(doc, PatchTouch(made.patches, objectIdentity)).has_value());
    EXPECT_EQ(followed.elements.size(), 2);
    EXPECT_EQ(followed.ids, expected);
    EXPECT_EQ(followed.idOf, rebuilt(doc).idOf);

    // Lines kept without their ids read them whole, once.
    ShownLines kept = rebuilt(doc);
    // Puts the view in the state of lines kept without ids, with entries and elements intact.
    kept.idOf.reset();
    kept.ids = NativeElementIds();
    const NativeElementIds* read = kept.keepIds(doc);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(kept.idOf, rebuilt(doc).idOf);
    // The second call hands back the same object as the first.
    EXPECT_EQ(kept.keepIds(doc), read);

    // Lines that no longer list the document's entries give none.
    ShownLines stale = rebuilt(scriptOf({line(1, u"One"_qs)}));
    stale.idOf.reset();
    EXPECT_EQ(stale.keepIds(doc), nullptr);
}

TEST_F(ShownLinesTest, LinesOfOneInsertionGoInPlaceAsARebuildPlacesThem)
{
    struct Case {
        const char* name;
        qsizetype at;    // index in the shown lines before the edit
        bool hideBefore; // the line before the new ones is deleted (hidden) in the same change
        qsizetype count;
    };
    // Positions refer to the four original lines, so 4 is the end. A case that hides a line needs
    // a position of at least 1, as it removes the line just before it.
    const QList<Case> cases{
        {"a Return at the start", 0, false, 1},
        {"a Return in the middle", 2, false, 1},
        {"a paste at the end", 4, false, 3},
        {"a Return after a hidden line", 2, true, 1},
        {"a Return at the start after a hidden line", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs),
                                             line(4, u"Four"_qs)};
        AutomergeDocument doc = scriptOf(lines);
        QList<ScreenplayElement> hidden = lines;
        if (c.hideBefore) {
            hidden.removeAt(c.at - 1);
            // The deletion is made before the view is built, so the patches followed below carry
            // the insertion alone, and the view already lists a hidden entry beside the new line's
            // place.
            changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                // A fixed draw in place of a random one keeps the test repeatable.
                auto done = NativeElementEdits::apply(working, lines, hidden, std::nullopt, std::nullopt, false,
                                                      [] { return quint64(5) << 40; });
                if (!done)
                    return std::unexpected(done.error());
                return {};
            });
        }
        ShownLines view = rebuilt(doc);
        QList<ScreenplayElement> after = hidden;
        // Without the removed line the place moves up by one. In the fourth case Two is hidden,
        // which leaves One, Three, Four, and the new line goes to index 1, between One and Three.
        // In the document's list the hidden Two also stands between them, so the view has to put
        // the new entry on the same side of it as a rebuild does.
        const qsizetype at = c.hideBefore ? c.at - 1 : c.at;
        // The index grows with k, so a paste of three stands as New 0, New 1, New 2.
        for (qsizetype k = 0; k < c.count; ++k)
            after.insert(at + k, line(100 + k, u"New %1"_qs.arg(k)));
        const NativeMadeChange made =
            changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                auto done = NativeElementEdits::apply(working, hidden, after, std::nullopt, std::nullopt, false,
                                                      [] { return quint64(9) << 40; });
                if (!done)
                    return std::unexpected(done.error());
                return {};
            });

        // Must succeed without a mismatch: a plain insertion has to be followed in place, not
        // answered with a rebuild.
        ASSERT_TRUE(view.update(doc, PatchTouch(made.patches, objectIdentity)).has_value());
        EXPECT_TRUE(sameView(view, rebuilt(doc)));
        EXPECT_EQ(view.elements.size(), after.size());
    }
}

TEST_F(ShownLinesTest, LinesAChangeBringsAreShownFromItsPatchesWithoutBeingReadBack)
{
    struct Case {
        const char* name;
        bool otherWriter; // the lines come from another writer's change, with the engine's own diff
        qsizetype count;
    };
    const QList<Case> cases{
        {"a Return", false, 1},
        {"a paste", false, 3},
        {"another writer's paste", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)};
        AutomergeDocument doc = scriptOf(lines);
        // The copy as it stood before the change holds none of the new lines: reading one back fails.
        AutomergeDocument before = take(doc.fork());
        // Built before the change, when doc and the fork held the same three lines.
        ShownLines view = rebuilt(doc);
        QList<ScreenplayElement> after = lines;
        // The new lines follow One. The second of a paste gets another type and the texts hold
        // characters outside ASCII, so type and text both have to be taken correctly from the
        // patches.
        for (qsizetype k = 0; k < c.count; ++k)
            after.insert(1 + k,
                         line(100 + k, u"Caf\u00e9 \U0001F600 %1"_qs.arg(k), k == 1 ? u"dialogue"_qs : u"action"_qs));
        const auto paste = [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
            auto done = NativeElementEdits::apply(working, lines, after, std::nullopt, std::nullopt, false,
                                                  [] { return quint64(9) << 40; });
            if (!done)
                return std::unexpected(done.error());
            return {};
        };
        QList<AutomergePatch> patches;
        if (c.otherWriter) {
            // A fork under its own actor id. Its heads are taken before the paste, so the encoded
            // changes hold the paste alone, and the patches come from applying them to doc rather
            // than from making the edit there.
            AutomergeDocument other = take(doc.fork(AutomergeActorId::fromHex(u"b2"_qs.repeated(16))));
            const AutomergeHeads at = take(other.heads());
            changed(other, paste);
            patches = take(doc.applyEncodedChangesWithPatches(take(other.encodeChangesSince(at))));
        } else {
            patches = changed(doc, paste).patches;
        }

        // The view gets the older copy on purpose. Any attempt to read a new line from it would
        // fail, so success shows that the patches were enough.
        auto result = view.update(before, PatchTouch(patches, objectIdentity));

        ASSERT_TRUE(result.has_value());
        const ShownLines read = rebuilt(doc);
        // The original lines have ids 1 to 3, so a larger id marks a new one.
        QSet<qint64> added; // the new lines, under the ids the edit gave them
        for (const NativeVisibleElement& shown : read.elements)
            if (shown.element.id() > 3)
                added.insert(shown.element.id());
        // A set drops repeats, so this also shows that the new ids differ from one another.
        EXPECT_EQ(added.size(), c.count);
        EXPECT_EQ(*result, added);
        EXPECT_TRUE(sameView(view, read));
        ASSERT_TRUE(view.idOf.has_value());
        EXPECT_EQ(*view.idOf, *read.idOf);
    }
}

TEST_F(ShownLinesTest, ListChangesThatDoNotFitAskForARebuild)
{
    AutomergeDocument doc = scriptOf({line(1, u"One"_qs), line(2, u"Two"_qs)});
    const NativeListItem first = itemAt(doc, 0);
    // An identity that the view does not list, paired with the object of the first line; reading
    // its content therefore gives a line with id 1.
    const NativeListItem stranger{{QByteArray("\x10\x01\x09\x05", 4)}, first.object};
    struct Case {
        const char* name;
        ListChange change;
        bool fits;
        QSet<qint64> reported;
    };
    // With two entries, an insert may go to index 2 but not 3, a put needs an existing index, so 2
    // is already too far, and a delete of 2 from index 1 would end at 3. An identity may be listed
    // just once, so inserting the first line again, or putting it at index 1, is refused. The last
    // case reports 2 for the line that goes and 1 for the line read through the stranger.
    const QList<Case> cases{
        {"insert at the count appends", {ListChange::Kind::Insert, 2, 0, {std::nullopt}}, true, {}},
        {"insert past the count", {ListChange::Kind::Insert, 3, 0, {std::nullopt}}, false, {}},
        {"insert of a listed line", {ListChange::Kind::Insert, 0, 0, {first}}, false, {}},
        {"delete of nothing at the end", {ListChange::Kind::Delete, 2, 0, {}}, true, {}},
        {"delete past the end", {ListChange::Kind::Delete, 1, 2, {}}, false, {}},
        {"delete of a negative length", {ListChange::Kind::Delete, 1, -1, {}}, false, {}},
        {"delete of a shown line", {ListChange::Kind::Delete, 0, 1, {}}, true, {1}},
        {"put past the end", {ListChange::Kind::Put, 2, 0, {std::nullopt}}, false, {}},
        {"put of a listed line elsewhere", {ListChange::Kind::Put, 1, 0, {first}}, false, {}},
        {"put of a line over a shown one", {ListChange::Kind::Put, 1, 0, {stranger}}, true, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case, as a change that fits alters it.
        ShownLines lines = rebuilt(doc);
        // The touch is made by hand and the document stays as it is, so the answer depends on how
        // the change fits the view's own list.
        PatchTouch touch;
        touch.listChanges = {c.change};

        auto result = lines.update(doc, touch);

        // The checks below take the value or the error out of the result, so it has to be the
        // expected one of the two.
        ASSERT_EQ(result.has_value(), c.fits);
        if (c.fits)
            EXPECT_EQ(*result, c.reported);
        else
            EXPECT_TRUE(std::holds_alternative<ShownLinesMismatch>(result.error()));
    }
}

TEST_F(ShownLinesTest, ATouchedLineReportsWhatTheEditorMustRedraw)
{
    AutomergeDocument doc = scriptOf({line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)});
    ShownLines lines = rebuilt(doc);
    const NativeListItem second = itemAt(doc, 1);
    // Writes to the document and follows the patches in the same view. The calls build on each
    // other, so their order matters: after the renumbering, later reports name the line by 7, not
    // 2.
    const auto touching = [&](const auto& write) {
        auto patches = changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                           return write(working);
                       }).patches;
        return lines.update(doc, PatchTouch(patches, objectIdentity));
    };

    // The same value written again is a change of the document, not of what is shown.
    auto same = touching([&](AutomergeDocument& w) {
        return SharedAutomergeValues::lift(w.put(second.object, u"type"_qs, u"action"_qs));
    });
    auto renumbered = touching(
        [&](AutomergeDocument& w) { return SharedAutomergeValues::lift(w.put(second.object, u"id"_qs, qint64(7))); });
    auto hidden = touching([&](AutomergeDocument& w) {
        return SharedAutomergeValues::lift(w.put(second.object, u"deletedAs"_qs, u"Two"_qs));
    });
    // Taken now, because the next step brings the line back.
    const qsizetype hiddenCount = lines.elements.size();
    // The stored text "Tw" no longer matches the line's "Two", so the line is shown again, marked
    // as restored.
    auto restored = touching([&](AutomergeDocument& w) {
        return SharedAutomergeValues::lift(w.put(second.object, u"deletedAs"_qs, u"Tw"_qs));
    });

    EXPECT_EQ(same.value(), QSet<qint64>{});
    // The old and the new id are both reported, as the line vanishes under one and appears under
    // the other.
    EXPECT_EQ(renumbered.value(), (QSet<qint64>{2, 7}));
    EXPECT_EQ(hidden.value(), QSet<qint64>{7});
    EXPECT_EQ(hiddenCount, 2);
    EXPECT_EQ(restored.value(), QSet<qint64>{7});
    ASSERT_EQ(lines.elements.size(), 3);
    EXPECT_TRUE(lines.elements[1].restored);
    EXPECT_TRUE(sameView(lines, rebuilt(doc)));
}

} // namespace

TEST_F(ShownLinesTest, TheFirstShownLinesAreTheFirstLinesOfTheWholeRead)
{
    // Five lines with, among them, a deleted (hidden) line, a restored one, an entry that is no line and a
    // text: the first page skips what the whole read skips and stops at the count of shown lines.
    AutomergeDocument doc = scriptOf(
        {line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs), line(4, u"Four"_qs), line(5, u"Five"_qs)});
    const auto elements = list(doc);
    // The list ends up as a plain value, One, Two (hidden), a text, Three (restored), Four, Five.
    // The two line objects are fetched first, while their indexes are still 1 and 2.
    changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
        const auto second =
            *SharedAutomergeValues::objectOf(take(working.get(elements, qint64(1))), AutomergeObjectType::Map);
        const auto third =
            *SharedAutomergeValues::objectOf(take(working.get(elements, qint64(2))), AutomergeObjectType::Map);
        if (auto done = working.put(second, u"deletedAs"_qs, AutomergeScalar(u"Two"_qs)); !done)
            return std::unexpected(SharedModelError(done.error()));
        if (auto done = working.put(third, u"deletedAs"_qs, AutomergeScalar(u"Three once"_qs)); !done)
            return std::unexpected(SharedModelError(done.error()));
        if (auto done = working.insert(elements, 0, AutomergeScalar(u"not a line"_qs)); !done)
            return std::unexpected(SharedModelError(done.error()));
        if (auto done = working.insertObject(elements, 3, AutomergeObjectType::Text); !done)
            return std::unexpected(SharedModelError(done.error()));
        return {};
    });
    const QList<NativeVisibleElement> whole = rebuilt(doc).elements;
    // One, Three, Four and Five remain, so the restored Three is at index 1.
    ASSERT_EQ(whole.size(), 4);
    ASSERT_TRUE(whole[1].restored);

    // From nothing, through each possible length, to more than there is: 60 must give the four
    // lines and no error.
    for (const qsizetype count : {0, 1, 2, 3, 4, 60}) {
        SCOPED_TRACE(count);

        const auto first = ShownLines::firstShown(doc, count);

        ASSERT_TRUE(first.has_value());
        ASSERT_EQ(first->size(), std::min(count, whole.size()));
        for (qsizetype i = 0; i < first->size(); ++i)
            EXPECT_TRUE((*first)[i] == whole[i] && ShownLines::sameShown((*first)[i], whole[i])) << i;
    }
    // A script without lines gives an empty list, not a failure.
    const auto empty = ShownLines::firstShown(scriptOf({}), 60);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}
