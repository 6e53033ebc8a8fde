// The engine's shown lines and events on its own thread: what each reported change names, rendered
// copies, and the authorship queries of a two-writer script.

#include "EngineTestSupport.h"
#include "ShownLinesProbe.h"

#include "../SharedTestEngine.h"

#include "shared/authorship/NativeAttribution.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/SharedAutomergeValues.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

namespace {

using ShownProbe = ShownLinesProbe;

const QString ann = u"user-ann"_qs;
const QString bo = u"user-bo"_qs;

// Gives 32 copies of one hex digit, the spelling of 16 bytes, so hexOf('a') is "aaaa…" at full
// length. The authorship tests file their evidence about a writer under these strings.
QString hexOf(char digit)
{
    return QString(32, QChar::fromLatin1(digit));
}

// The id may be text or a number, and the engine's card keys carry that difference: "c1" is
// reported as "string:c1" and 2.0 as "number:2". The note is an empty string rather than left out,
// because the tests compare whole card objects.
JSONObject card(const JSONValue& id, const QString& title, double order)
{
    return {{u"id"_qs, id}, {u"title"_qs, title}, {u"note"_qs, QString()}, {u"order"_qs, order}};
}

// The engine is built from parts.options(), so parts must stay declared above it: members are
// initialised in declaration order and destroyed in reverse. The engine starts without a document;
// each test hands it one through the probe.
class EngineEvents : public SharedModelFixture {
protected:
    EngineParts parts;
    std::shared_ptr<NativeSharedDocumentEngine> engine = NativeSharedDocumentEngine::make(parts.options());

    // Ann's script, with lines 1 to 3 and two cards.
    AutomergeDocument annScript()
    {
        QuirewellDocumentModel model =
            script({line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)});
        // One card has a text id and the other a number, so both kinds of key are exercised by the
        // tests below.
        model.beats = JSONArray{card(u"c1"_qs, u"Opening"_qs, 1), card(2.0, u"Middle"_qs, 2)};
        return take(NativeSharedScriptModel::create(model, ann, u"ann@example.com"_qs, actor('a'), fixedTime()));
    }

    // Takes the document's present cards as the starting side, so a caller passes just the board
    // it wants to end with. A card left out of the list is thereby deleted, and one passed
    // unchanged is not an edit.
    static SharedResult<void> board(AutomergeDocument& doc, const JSONArray& after)
    {
        JSONArray before;
        for (const auto& shown : take(NativeBeatBoardEdits::cards(doc)))
            before.append(shown);
        // The edit's own result is dropped on success; the callers need no more than whether it
        // failed, and with which error.
        auto done = NativeSharedEditBodies::board(doc, before, after, false, fixedDraw);
        if (!done)
            return std::unexpected(done.error());
        return {};
    }

    // Replaces the whole value under one key of the document's root, so earlier contents of that
    // key are not merged with the new ones.
    static SharedResult<void> put(AutomergeDocument& doc, const QString& key, const JSONValue& value)
    {
        return NativeSharedScriptModel::putWhole(doc, AutomergeObjectId::root(), key, value, {});
    }
};

// The cases run in order on one document, and each builds on the last: the deletion starts from
// the retitled board, and the replacement from the single card left. Reordering them changes what
// the expected board changes should be.
TEST_F(EngineEvents, EachReportedChangeNamesWhatItTouchedUnderTheNextSerial)
{
    AutomergeDocument doc = annScript();
    ShownProbe::hold(*engine, take(doc.save()));
    const JSONObject retitled = card(u"c1"_qs, u"Cold open"_qs, 1);
    struct Case {
        // What one write should report. An absent board means the change must not mention the
        // board at all, which differs from a board change that holds no cards.
        const char* name;
        std::function<SharedResult<void>(AutomergeDocument&)> write;
        std::optional<NativeBoardChange> board;
        bool fields = false;
        bool membership = false;
    };
    const QList<Case> cases{
        {"a card retitled",
         [&](AutomergeDocument& d) {
             // The second card is passed exactly as it stands, so the expected change names
             // "string:c1" alone.
             return board(d, {retitled, card(2.0, u"Middle"_qs, 2)});
         },
         NativeBoardChange{{{u"string:c1"_qs, retitled}}, std::nullopt}},
        {"a card deleted", [&](AutomergeDocument& d) { return board(d, {retitled}); },
         NativeBoardChange{{{u"number:2"_qs, std::nullopt}}, std::nullopt}},
        {"the board replaced", [&](AutomergeDocument& d) { return put(d, u"beats"_qs, JSONObject()); },
         NativeBoardChange{{}, QList<JSONObject>()}},
        {"the title page",
         [&](AutomergeDocument& d) {
             return put(d, u"titlePage"_qs, JSONObject{{u"title"_qs, u"Night"_qs}});
         },
         std::nullopt, true},
        {"the membership",
         [&](AutomergeDocument& d) {
             return put(d, u"membership"_qs, JSONObject{{u"members"_qs, JSONObject()}});
         },
         std::nullopt, false, true},
        {"a claim", [&](AutomergeDocument& d) { return NativeAttribution::claim(d, d.actor().hex(), bo); },
         std::nullopt},
    };
    // Read once before the loop because no case touches a script line: each reported change must
    // still carry this same list, with no changed ids.
    const QList<NativeVisibleElement> shown = waitForTask(engine->visibleElements());
    qint64 serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const NativeSharedRemoteChange change = ShownProbe::write(*engine, c.write);

        // Serials start at 1 and rise by one per write, including the claim, which sets none of
        // the flags. The sixth case therefore expects serial 6.
        EXPECT_EQ(change.serial, ++serial);
        EXPECT_TRUE(change.changedIds.isEmpty());
        EXPECT_EQ(change.elements, shown);
        EXPECT_EQ(change.board, c.board);
        EXPECT_EQ(change.fieldsChanged, c.fields);
        EXPECT_EQ(change.membershipChanged, c.membership);
        EXPECT_EQ(change.heads, ShownProbe::heads(*engine));
    }
}

TEST_F(EngineEvents, BoardCardsAreReadOnRequest)
{
    AutomergeDocument doc = annScript();
    // Asked before the engine holds a document. The answer must be a successful, empty result
    // rather than an error, although a key was named.
    const auto unopened = waitForTask(engine->boardCards({u"string:c1"_qs}));
    ShownProbe::hold(*engine, take(doc.save()));
    // Leaves out the card with id 2, which deletes it, so the request below covers a card that is
    // present, one that was deleted and one that never existed.
    ShownProbe::write(*engine, [&](AutomergeDocument& d) { return board(d, {card(u"c1"_qs, u"Opening"_qs, 1)}); });

    const auto cards = waitForTask(engine->boardCards({u"string:c1"_qs, u"number:2"_qs, u"string:none"_qs}));

    EXPECT_TRUE(unopened.value().isEmpty());
    ASSERT_TRUE(cards.has_value());
    EXPECT_EQ(cards->value(u"string:c1"_qs), card(u"c1"_qs, u"Opening"_qs, 1));
    // Both halves are needed: value() on a missing key also gives an empty default. The pair
    // proves that the key was answered, and answered with "no such card".
    EXPECT_TRUE(cards->contains(u"number:2"_qs) && !cards->value(u"number:2"_qs));
    EXPECT_TRUE(cards->contains(u"string:none"_qs) && !cards->value(u"string:none"_qs));
}

TEST_F(EngineEvents, AFallbackRebuildAlsoReportsLinesThatOnlyMoved)
{
    AutomergeDocument doc = annScript();
    ShownProbe::hold(*engine, take(doc.save()));

    // Lines 1, 2, 3 become 1, 3 and a new line; the touch cannot be followed, so the lines are read again.
    const auto change = ShownProbe::write(
        *engine,
        [&](AutomergeDocument& d) -> SharedResult<void> {
            auto done = NativeElementEdits::apply(
                d, {line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)},
                {line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(3, u"Three"_qs), line(4, u"Four"_qs)}, std::nullopt,
                std::nullopt, false, fixedDraw);
            if (!done)
                return std::unexpected(done.error());
            return {};
        },
        [](PatchTouch& touch) { touch.replaced = true; });

    ASSERT_EQ(change.elements.size(), 3);
    EXPECT_EQ(change.elements[1].element, line(3, u"Three"_qs));
    EXPECT_EQ(change.elements[2].element.text(), u"Four"_qs);
    EXPECT_EQ(change.changedIds, (QSet<qint64>{2, 3, change.elements[2].element.id()}));
}

// The newest copies are kept, and the one an edit used last however old it is; an edit at heads older than
// every copy kept has one rebuilt, kept in turn while edits are made there.
TEST_F(EngineEvents, RenderedCopiesKeepTheNewestAndTheOneAnEditUsedLast)
{
    constexpr qsizetype kept = NativeSharedDocumentEngine::renderedCopiesKept;
    AutomergeDocument doc = annScript();
    ShownProbe::hold(*engine, take(doc.save()));
    ShownProbe::keepRendered(*engine);
    const QList<AutomergeHeads> once = ShownProbe::kept(*engine);
    // Index 0 is the opened document and index n the state after the nth write, so the title "1"
    // belongs to heads[1].
    QList<AutomergeHeads> heads{ShownProbe::heads(*engine)};
    const auto write = [&](const QString& title) {
        ShownProbe::write(*engine, [&](AutomergeDocument& d) {
            return put(d, u"titlePage"_qs, JSONObject{{u"title"_qs, title}});
        });
        heads.append(ShownProbe::heads(*engine));
    };
    // Brings the copies to exactly the limit, counting the one for the opened document. The next
    // write is then the first to push one out.
    for (qsizetype n = 1; n < kept; ++n)
        write(QString::number(n));
    // Marks the oldest copy as the one last used. This must come before the next write, which
    // would otherwise drop it.
    const auto used = ShownProbe::use(*engine, heads[0]);

    write(u"last"_qs);
    const QList<AutomergeHeads> afterOneMore = ShownProbe::kept(*engine);
    const auto unknown = ShownProbe::use(*engine, AutomergeHeads{*AutomergeChangeHash::fromHex(QString(64, u'f'))});
    const auto older = ShownProbe::copyAt(*engine, heads[1]);
    write(u"later"_qs);

    EXPECT_EQ(once.size(), 1);
    EXPECT_TRUE(used.first);
    // With heads[0] protected, heads[1] is the one dropped. What remains is heads[0] and then
    // heads[2] to heads[kept], again exactly the limit.
    EXPECT_EQ(afterOneMore, QList<AutomergeHeads>{heads[0]} + heads.mid(2, kept - 1));
    EXPECT_FALSE(unknown.first);
    // A lookup that finds no copy must leave the last used one as it was.
    EXPECT_EQ(unknown.second, heads[0]);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->first, heads[1]);
    EXPECT_EQ(older->second, JSONValue(JSONObject{{u"title"_qs, u"1"_qs}}));
    // The rebuilt copy is older than the others apart from heads[0], yet it outlives the "later"
    // write because it was asked for just before.
    EXPECT_TRUE(ShownProbe::kept(*engine).contains(heads[1]));
    EXPECT_EQ(ShownProbe::use(*engine, heads[1]).second, heads[1]);
}

// Copies are made outright only now and then; every kept one, made outright or rebuilt when asked for,
// stands exactly at its heads with what the script held there.
TEST_F(EngineEvents, EveryKeptCopyStandsAtItsHeads)
{
    AutomergeDocument doc = annScript();
    ShownProbe::hold(*engine, take(doc.save()));
    ShownProbe::keepRendered(*engine);
    QList<AutomergeHeads> heads;
    // Writes 36 more than the limit, so copies are dropped along the way and later ones have to be
    // rebuilt from a base that is not the opening.
    for (int n = 0; n < int(NativeSharedDocumentEngine::renderedCopiesKept) + 36; ++n) {
        ShownProbe::write(*engine, [&](AutomergeDocument& d) {
            return put(d, u"titlePage"_qs, JSONObject{{u"title"_qs, QString::number(n)}});
        });
        heads.append(ShownProbe::heads(*engine));
        // Some copies are asked for while newer ones are still to come, some only at the end.
        if (n % 7 == 3) {
            SCOPED_TRACE(n);
            const auto copy = ShownProbe::copyAt(*engine, heads.last());
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->first, heads.last());
        }
    }
    // Takes the list before the loop below asks for copies, since asking can itself change which
    // ones are kept.
    const QList<AutomergeHeads> kept = ShownProbe::kept(*engine);
    ASSERT_EQ(kept.size(), NativeSharedDocumentEngine::renderedCopiesKept);
    for (const AutomergeHeads& at : kept) {
        // The opened document's heads are not in this list, so the index equals the number written
        // as the title. Heads that were not recorded give -1, and the title check then fails.
        const qsizetype n = heads.indexOf(at);
        SCOPED_TRACE(n);
        const auto copy = ShownProbe::copyAt(*engine, at);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->first, at);
        EXPECT_EQ(copy->second, JSONValue(JSONObject{{u"title"_qs, QString::number(n)}}));
    }
}

// A window's edit at heads it drew means it never edits at older ones again: the copies kept for those go,
// with the whole copy they were rebuilt from, while the one the newer heads are rebuilt from stays.
TEST_F(EngineEvents, CopiesOlderThanTheHeadsAnEditCameAtAreLetGo)
{
    AutomergeDocument doc = annScript();
    ShownProbe::hold(*engine, take(doc.save()));
    ShownProbe::keepRendered(*engine);
    QList<AutomergeHeads> heads{ShownProbe::heads(*engine)};
    for (int n = 1; n <= 20; ++n) {
        ShownProbe::write(*engine, [&](AutomergeDocument& d) {
            return put(d, u"titlePage"_qs, JSONObject{{u"title"_qs, QString::number(n)}});
        });
        heads.append(ShownProbe::heads(*engine));
    }
    const int heldBefore = ShownProbe::copiesHeld(*engine);
    // The title writes leave the lines alone, so these are also the lines as they stood at
    // heads[18], which the edit below names as its starting point.
    const QList<ScreenplayElement> drawn{line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"Two"_qs),
                                         line(3, u"Three"_qs)};
    QList<ScreenplayElement> typed = drawn;
    typed[1].setText(u"Two and more"_qs);

    const auto landed =
        waitForTask(engine->edit({NativeSharedEdit::Elements{drawn, typed, heads[18], std::nullopt, false}}));

    ASSERT_TRUE(landed);
    // Heads 0 and 16 hold copies made outright; 5 to 15 are rebuilt from the first, 17 to 20 from the second.
    EXPECT_EQ(heldBefore, 2);
    // Copies 18, 19 and 20 survive, joined by the one for the state the edit produced: four in
    // all.
    EXPECT_EQ(ShownProbe::kept(*engine), heads.mid(18) + QList<AutomergeHeads>{ShownProbe::heads(*engine)});
    EXPECT_EQ(ShownProbe::copiesHeld(*engine), 1);
    EXPECT_EQ(ShownProbe::linesAndRebuilt(*engine).first.elements.value(1).element.text(), u"Two and more"_qs);
    // Heads 19 has no outright copy of its own, so a correct title here shows that the base it is
    // rebuilt from was not let go with the older one.
    const auto older = ShownProbe::copyAt(*engine, heads[19]);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->second, JSONValue(JSONObject{{u"title"_qs, u"19"_qs}}));
}

// Ann's document is made once and kept as a member, because the engine and Bo's copy must both
// start from the same saved history for his changes to fit onto it.
class EngineAuthorship : public EngineEvents {
protected:
    AutomergeDocument annDoc = annScript();

    // Bo's copy: his claim, and " and more" typed after line 2's text.
    QByteArray bosChanges()
    {
        AutomergeDocument bos = take(AutomergeDocument::create(host, actor('b')));
        EXPECT_TRUE(bos.applyEncodedChanges(take(annDoc.save())).has_value());
        // Taken after Ann's changes are in and before Bo writes, so the bytes returned hold just
        // his claim and his typing.
        const AutomergeHeads start = take(bos.heads());
        changed(bos, [&](AutomergeDocument& working, const NativeChangeAt&) {
            return NativeAttribution::claim(working, working.actor().hex(), bo);
        });
        editElements(bos, shownElements(bos),
                     {line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"Two and more"_qs), line(3, u"Three"_qs)});
        return take(bos.encodeChangesSince(start));
    }
};

TEST_F(EngineAuthorship, RunsAndSharesOfATwoWriterScript)
{
    ShownProbe::hold(*engine, take(annDoc.save()));
    ShownProbe::receive(*engine, bosChanges());
    ShownProbe::addEvidence(*engine, hexOf('a'), ann);
    ShownProbe::addEvidence(*engine, hexOf('b'), bo);

    const auto runs =
        waitForTask(engine->authorRuns({{2, u"Two and more"_qs}, {3, u"Three typed here"_qs}, {404, u"x"_qs}}));
    const auto shares = waitForTask(engine->authorShares({2, 3}));

    // Runs are start and end offsets with the end excluded: "Two" covers 0 to 3 and " and more"
    // the nine characters from 3 to 12.
    EXPECT_EQ(runs, (QHash<qint64, QList<NativeAuthorRun>>{{2, {{0, 3, ann}, {3, 12, bo}}}}));
    EXPECT_EQ(shares, (QList<NativeAuthorShare>{{bo, 9}, {ann, 8}}));
}

TEST_F(EngineAuthorship, ChangesSinceTheLastOpeningAreWalkedOnceAndShared)
{
    ShownProbe::hold(*engine, take(annDoc.save()));
    const AutomergeHeads seen = ShownProbe::heads(*engine);
    // No earlier heads are given, so there is nothing to compare with and the answer is
    // FirstOpening rather than an empty list of changes.
    ShownProbe::opened(*engine, std::nullopt, seen);
    const auto first = waitForTask(engine->changesSinceOpened());
    ShownProbe::receive(*engine, bosChanges());
    ShownProbe::addEvidence(*engine, hexOf('b'), bo);
    // Must follow the receipt of Bo's changes: they are what lies between the heads seen last time
    // and the present ones.
    ShownProbe::opened(*engine, seen, ShownProbe::heads(*engine));

    // Both questions are put before either is waited for, so the second comes while the first may
    // still be unanswered.
    auto one = engine->changesSinceOpened();
    auto two = engine->changesSinceOpened();
    const auto answers = QList{waitForTask(std::move(one)), waitForTask(std::move(two))};
    ShownProbe::receive(*engine, QByteArray()); // nothing new, and the stored list still answers
    const auto later = waitForTask(engine->changesSinceOpened());

    EXPECT_TRUE(std::holds_alternative<NativeChangesSince::FirstOpening>(first.value));
    const QList<NativeSceneChange> expected{{1, {bo}, {2}}};
    for (const auto& answer : answers)
        EXPECT_EQ(answer, NativeChangesSince{expected});
    EXPECT_EQ(later, NativeChangesSince{expected});
}

} // namespace
