/*
 * Drives a rewrite collision through its whole life: two copies edit a line apart, a merge yields
 * the heads of each side, detect compares them, record stores the versions in the line, resolve
 * applies one, and settle cleans up after concurrent writers. A line's map carries this state
 * under "versions" and "chosen", and the helpers read it directly to see what a plain read would
 * hide. Since two writers can each create a versions map in the same line, many checks look at
 * every conflicting map and not just the one that is read.
 */
#include "../SharedTestEngine.h"

#include "shared/authorship/NativeCollisions.h"
#include "shared/model/SharedAutomergeValues.h"

#include <functional>
#include <tuple>

namespace {

class CollisionsTest : public SharedModelFixture {
protected:
    AutomergeDocument ann =
        take(NativeSharedScriptModel::create(script({line(1, u"0123456789"_qs), line(2, u"Untouched"_qs)}),
                                             u"user-ann"_qs, u"ann@example.com"_qs, actor('a'), fixedTime()));

    // Bo's changes merged into Ann's copy: the heads before and the heads the merge added.
    static std::pair<AutomergeHeads, AutomergeHeads> merge(AutomergeDocument& into, AutomergeDocument& from)
    {
        // The heads must be read before the merge, because applying changes alters them. With
        // concurrent edits the merged document has Ann's head and Bo's, and only Bo's is returned
        // as added; a merge that brings nothing new returns an empty second list.
        const AutomergeHeads before = take(into.heads());
        EXPECT_TRUE(into.applyEncodedChanges(take(from.save())).has_value());
        QList<AutomergeChangeHash> added;
        for (const auto& hash : take(into.heads())) {
            if (!before.contains(hash))
                added.append(hash);
        }
        return {before, AutomergeHeads(added)};
    }

    static AutomergeObjectId lineMap(const AutomergeDocument& doc, qint64 id)
    {
        // The line has to exist: the optional is dereferenced without a check, so an unknown id is
        // a mistake in the test itself.
        return *take(NativeCollisions::line(doc, id));
    }

    static NativeVersion version(const QString& text) { return {NativeCollisions::versionKey(text), text}; }

    static void record(AutomergeDocument& doc, const QList<QString>& texts)
    {
        NativeRewriteCollision collision{1, {}};
        for (const QString& text : texts)
            collision.versions.append(version(text));
        changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) {
            return NativeCollisions::record(working, {collision});
        });
    }

    // Each versions map of line 1 (writers who recorded at once made one each) as the keys it holds,
    // the map a plain read gives first.
    static QList<QStringList> versionKeys(const AutomergeDocument& doc)
    {
        const AutomergeObjectId map = lineMap(doc, 1);
        const auto winner =
            SharedAutomergeValues::objectOf(take(doc.get(map, u"versions"_qs)), AutomergeObjectType::Map);
        QList<QStringList> keys{take(doc.keys(*winner))};
        for (const AutomergeValue& value : take(doc.conflicts(map, u"versions"_qs))) {
            const auto other = SharedAutomergeValues::objectOf(value, AutomergeObjectType::Map);
            // The conflicting values can include the winner itself, which is already first in the
            // list; without this test its keys would be counted twice. Values that are not maps
            // are passed over.
            if (other && *other != *winner)
                keys.append(take(doc.keys(*other)));
        }
        return keys;
    }

    static QStringList sortedKeys(const QList<QString>& texts)
    {
        // Keys are hashes, so their order has nothing to do with the order of the texts. The lists
        // are compared with what the document returns as it stands, which is why they are sorted
        // by key here.
        QStringList keys;
        for (const QString& text : texts)
            keys.append(NativeCollisions::versionKey(text));
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    using Splice = std::tuple<qint64, qint64, QString>; // at, units removed, text inserted

    // Line `id`'s text spliced in place, each splice in turn, in one change.
    static void splice(AutomergeDocument& doc, qint64 id, const QList<Splice>& splices)
    {
        // Each position counts in the text left by the splices before it. On "abcdefghijklmn", {1,
        // 3} leaves "aefghijklmn", and {6, 4} then removes "jklm", which began at 9 in the old
        // text, leaving "aefghin".
        changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
            const auto text = SharedAutomergeValues::objectOf(take(working.get(lineMap(working, id), u"text"_qs)),
                                                              AutomergeObjectType::Text);
            for (const auto& [at, remove, insert] : splices) {
                if (auto done = working.splice(*text, at, remove, insert); !done)
                    return std::unexpected(SharedModelError(done.error()));
            }
            return {};
        });
    }
};

TEST_F(CollisionsTest, OnlyLinesBothSidesRewroteToDifferentTextsCollide)
{
    struct Case {
        const char* name;
        std::optional<QString> annText; // none: Ann leaves the line
        std::optional<QString> boText;
        bool collides;
    };
    // The line has ten units, and a side counts as rewriting it only when it removes more than
    // half. "01234" drops five and does not collide; "0123q" drops "456789" and "r6789" drops
    // "012345", six each, so those two do. Both sides must pass the limit, and their resulting
    // texts must differ.
    const QList<Case> cases{
        {"both rewrote", u"abcd"_qs, u"wxyz"_qs, true},
        {"only one side edited", u"abcd"_qs, std::nullopt, false},
        {"both rewrote alike", u"abcd"_qs, u"abcd"_qs, false},
        {"one side removed exactly half", u"01234"_qs, u"wxyz"_qs, false},
        {"both removed six of ten", u"0123q"_qs, u"r6789"_qs, true},
        {"a side typed it back as it was", u"0123456789"_qs, u"wxyz"_qs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument mine = joined(ann, 'c');
        AutomergeDocument bo = joined(ann, 'b');
        if (c.annText)
            retype(mine, 1, *c.annText);
        retype(mine, 2, u"Ann's own line"_qs);
        if (c.boText)
            retype(bo, 1, *c.boText);
        const auto [local, remote] = merge(mine, bo);

        const auto found = take(NativeCollisions::detect(mine, local, remote));

        if (!c.collides) {
            EXPECT_TRUE(found.isEmpty());
            continue;
        }
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].elementId, 1);
        QList<NativeVersion> expected{{NativeCollisions::versionKey(*c.annText), *c.annText},
                                      {NativeCollisions::versionKey(*c.boText), *c.boText}};
        // The versions come back ordered by key, not by side, so neither Ann's nor Bo's text can
        // be expected first.
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        EXPECT_EQ(found[0].versions, expected);
    }
}

// A side's rewrite is every unit its changes deleted from the line, wherever they stood: not what one
// splice from the old text to the new would remove.
TEST_F(CollisionsTest, ARewriteIsMeasuredByTheUnitsEachSideDeleted)
{
    struct Case {
        const char* name;
        QString line;
        QList<QList<Splice>> annChanges;
        bool collides;
    };
    // Only units of the shared old text count, and they must exceed half of it: 7 of 14 is not
    // enough, 7 of 13 is. In the case of typing deleted again, eight X are put before the digits
    // and ten units removed, which takes the eight X and just "01", so the count is 2 of 10. In
    // the mixed line, removing six units from position 2 takes both film characters and "cd".
    const QList<Case> cases{
        // One splice from "abcdefghijklmn" to "aefghin" would remove 12 of the 14 units.
        {"3 + 4 deletions count as 7, half of 14", u"abcdefghijklmn"_qs, {{{1, 3, {}}, {6, 4, {}}}}, false},
        {"3 + 4 deletions count as 7, more than half of 13", u"abcdefghijklm"_qs, {{{1, 3, {}}, {6, 4, {}}}}, true},
        {"3 + 4 deletions in two changes, more than half of 12",
         u"abcdefghijkl"_qs,
         {{{1, 3, {}}}, {{5, 4, {}}}},
         true},
        // One splice sees only "!" typed at the end.
        {"all 10 deleted and retyped with one more", u"0123456789"_qs, {{{0, 10, u"0123456789!"_qs}}}, true},
        {"typing deleted again counts nothing", u"0123456789"_qs, {{{0, 0, u"XXXXXXXX"_qs}}, {{0, 10, {}}}}, false},
        {"6 of 10 deleted in one place", u"0123456789"_qs, {{{0, 6, u"q"_qs}}}, true},
        // Units, not characters: each of these characters is two.
        {"two characters of two units and two of one: 6 of 10", u"ab\U0001F3AC\U0001F3ACcdef"_qs, {{{2, 6, {}}}}, true},
        {"three characters of two units: 6 of 10",
         u"\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC"_qs,
         {{{0, 6, {}}}},
         true},
        {"two characters of two units: 4 of 10",
         u"\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC"_qs,
         {{{0, 4, {}}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument start = take(NativeSharedScriptModel::create(script({line(1, c.line)}), u"user-ann"_qs,
                                                                       u"ann@example.com"_qs, actor('a'), fixedTime()));
        AutomergeDocument mine = joined(start, 'c');
        AutomergeDocument bo = joined(start, 'b');
        // Each inner list becomes a change of its own, so the case with two changes shows that
        // deletions are added up over all of a side's changes.
        for (const auto& change : c.annChanges)
            splice(mine, 1, change);
        // The new text shares no unit with any of the lines, so Bo's side is over the limit every
        // time and Ann's deletions alone decide the outcome.
        retype(bo, 1, u"wxyz"_qs);
        // Ann's text has to be taken before the merge, since afterwards the line mixes what both
        // sides typed.
        const QString annText = shownElements(mine).first().text();
        const auto [local, remote] = merge(mine, bo);

        const auto found = take(NativeCollisions::detect(mine, local, remote));

        if (!c.collides) {
            EXPECT_TRUE(found.isEmpty());
            continue;
        }
        QList<NativeVersion> expected{version(annText), version(u"wxyz"_qs)};
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        EXPECT_EQ(found, (QList<NativeRewriteCollision>{{1, expected}}));
    }
}

TEST_F(CollisionsTest, ChangesBuiltOnEveryLocalHeadAndUnknownHeadsNeverCollide)
{
    AutomergeDocument bo = joined(ann, 'b');
    retype(ann, 1, u"abcd"_qs);
    // Bo takes in Ann's rewrite before he makes his own, so his change follows hers and is not
    // concurrent with it. Replacing a text one has already seen is ordinary editing, even when the
    // whole line goes.
    ASSERT_TRUE(bo.applyEncodedChanges(take(ann.save())).has_value());
    retype(bo, 1, u"wxyz"_qs);
    const auto [local, remote] = merge(ann, bo);

    EXPECT_TRUE(take(NativeCollisions::detect(ann, local, remote)).isEmpty());
    // No change in the document has this hash. The result has to be an error, because an empty
    // list would read as "no collision" when the histories could not be compared at all.
    const AutomergeHeads unknown{*AutomergeChangeHash::fromHex(QString(64, u'f'))};
    const auto refused = NativeCollisions::detect(ann, unknown, remote);
    ASSERT_FALSE(refused.has_value());
    const auto* error = std::get_if<SharedAutomergeError>(&refused.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, SharedAutomergeError::Kind::unknownHeads);
}

TEST_F(CollisionsTest, AResolvedLineTakesTheChosenTextAndSettlingDropsWhatTheChoiceSaw)
{
    const NativeRewriteCollision collision{1,
                                           {{NativeCollisions::versionKey(u"abcd"_qs), u"abcd"_qs},
                                            {NativeCollisions::versionKey(u"wxyz"_qs), u"wxyz"_qs}}};
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::record(working, {collision});
    });
    // Bo's copy is made after the collision is recorded but before the choice, so he holds the
    // versions map and can write to it without knowing that anything was chosen.
    AutomergeDocument bo = joined(ann, 'b');

    // "nope" is not among the recorded versions, so resolving to it must leave the line's text as
    // it was; the snapshot taken next is compared with the original digits further down.
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::resolve(working, 1, u"nope"_qs);
    });
    const auto unchanged = shownElements(ann);
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::resolve(working, 1, u"wxyz"_qs);
    });
    const auto chosen = take(ann.get(lineMap(ann, 1), u"chosen"_qs));
    const auto choice = NativeCollisions::choiceOf(*chosen);
    // Bo, not yet seeing the choice, writes a version the choice saw and two new ones; once the choice
    // arrives, what it saw goes and the new ones stay.
    changed(bo, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
        // Ann's choice removed the key of "abcd" while Bo was writing to it, and a concurrent
        // write survives such a removal. After the merge the key is therefore back with the text
        // "ABCD", and settle has to drop it by its key, since its text no longer matches.
        auto versions = SharedAutomergeValues::objectOf(take(working.get(lineMap(working, 1), u"versions"_qs)),
                                                        AutomergeObjectType::Map);
        // An unchanged value would write nothing: the seen version comes back with other text.
        for (const auto& [key, text] :
             {std::pair{u"abcd"_qs, u"ABCD"_qs}, {u"third"_qs, u"third"_qs}, {u"fourth"_qs, u"fourth"_qs}}) {
            if (auto done = working.put(*versions, NativeCollisions::versionKey(key), text); !done)
                return std::unexpected(SharedModelError(done.error()));
        }
        return {};
    });
    ASSERT_TRUE(bo.applyEncodedChanges(take(ann.save())).has_value());
    changed(bo, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::settle(working, std::nullopt);
    });

    EXPECT_EQ(unchanged.first().text(), u"0123456789"_qs);
    EXPECT_EQ(shownElements(ann).first().text(), u"wxyz"_qs);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->key, NativeCollisions::versionKey(u"wxyz"_qs));
    QStringList keys{collision.versions[0].key, collision.versions[1].key};
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(choice->seen, keys);
    // The stored value must be exactly the text that choiceMarker builds from the chosen key and
    // the sorted seen keys, not merely something that choiceOf can read.
    EXPECT_EQ(*std::get_if<QString>(&*chosen), NativeCollisions::choiceMarker(choice->key, keys));
    const auto shown = take(NativeSharedScriptModel::visibleElements(bo));
    EXPECT_EQ(shown.first().element.text(), u"wxyz"_qs);
    auto versions =
        SharedAutomergeValues::objectOf(take(bo.get(lineMap(bo, 1), u"versions"_qs)), AutomergeObjectType::Map);
    // Neither key was in the list the choice saw, so both outlive it, although the line already
    // shows the chosen text.
    QStringList left{NativeCollisions::versionKey(u"third"_qs), NativeCollisions::versionKey(u"fourth"_qs)};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(take(bo.keys(*versions)), left);
}

// Two writers who recorded one collision at once each made a versions map in the line.
TEST_F(CollisionsTest, ResolvingRemovesWhatTheChoiceSawFromEveryVersionsMap)
{
    // Bo's actor is the higher: his map is the one a plain read gives.
    AutomergeDocument bo = joined(ann, 'b');
    record(ann, {u"abcd"_qs, u"wxyz"_qs, u"only Ann's"_qs});
    record(bo, {u"abcd"_qs, u"wxyz"_qs});
    send(bo, ann);
    // Bo's map comes first because it is the one read. It lacks the third version, which only
    // Ann's map holds, and that difference is what the rest of the test depends on.
    ASSERT_EQ(versionKeys(ann),
              (QList<QStringList>{sortedKeys({u"abcd"_qs, u"wxyz"_qs}),
                                  sortedKeys({u"abcd"_qs, u"wxyz"_qs, u"only Ann's"_qs})}));

    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::resolve(working, 1, u"wxyz"_qs);
    });

    EXPECT_EQ(shownElements(ann).first().text(), u"wxyz"_qs);
    // What only the other map held was not seen by the choice, and stays.
    EXPECT_EQ(versionKeys(ann), (QList<QStringList>{{}, sortedKeys({u"only Ann's"_qs})}));
    const auto choice = NativeCollisions::choiceOf(*take(ann.get(lineMap(ann, 1), u"chosen"_qs)));
    ASSERT_TRUE(choice.has_value());
    // The choice lists just the keys of the map that was read. Adding the key that only Ann's map
    // held would make a later settle drop a version the chooser was never shown.
    EXPECT_EQ(choice->seen, sortedKeys({u"abcd"_qs, u"wxyz"_qs}));
}

// Another client may have written a version as any kind of value: it is chosen by its text as
// JavaScript prints it.
TEST_F(CollisionsTest, AVersionOfAnyKindIsChosenByItsTextAsJavaScriptPrintsIt)
{
    struct Case {
        const char* name;
        std::function<SharedResult<void>(AutomergeDocument&, const AutomergeObjectId&)> write;
        QString text;
    };
    // Returns a writer that stores one scalar under "k". The value is captured by copy because the
    // writer is called long after this function's argument is gone. The key is no hash of the
    // text, so the version can only be matched through its value.
    const auto scalar = [](AutomergeScalar value) {
        return [value](AutomergeDocument& doc, const AutomergeObjectId& versions) {
            return SharedAutomergeValues::lift(doc.put(versions, u"k"_qs, value));
        };
    };
    const QList<Case> cases{
        {"a whole number", scalar(qint64(5)), u"5"_qs},
        {"a fraction", scalar(1.5), u"1.5"_qs},
        {"a boolean", scalar(true), u"true"_qs},
        {"null", scalar(nullptr), u"null"_qs},
        {"a text object",
         [](AutomergeDocument& doc, const AutomergeObjectId& versions) -> SharedResult<void> {
             auto text = doc.putObject(versions, u"k"_qs, AutomergeObjectType::Text);
             if (!text)
                 return std::unexpected(SharedModelError(text.error()));
             return SharedAutomergeValues::lift(doc.splice(*text, 0, 0, u"abc"_qs));
         },
         u"abc"_qs},
        {"a list",
         [](AutomergeDocument& doc, const AutomergeObjectId& versions) -> SharedResult<void> {
             auto list = doc.putObject(versions, u"k"_qs, AutomergeObjectType::List);
             if (!list)
                 return std::unexpected(SharedModelError(list.error()));
             // The list ends up as 1 and "b", which JavaScript joins with a comma into "1,b".
             if (auto done = doc.insert(*list, 0, qint64(1)); !done)
                 return std::unexpected(SharedModelError(done.error()));
             return SharedAutomergeValues::lift(doc.insert(*list, 1, u"b"_qs));
         },
         u"1,b"_qs},
        {"a map",
         [](AutomergeDocument& doc, const AutomergeObjectId& versions) -> SharedResult<void> {
             // The map stays empty, as its content does not matter: any plain object prints as
             // "[object Object]".
             if (auto map = doc.putObject(versions, u"k"_qs, AutomergeObjectType::Map); !map)
                 return std::unexpected(SharedModelError(map.error()));
             return {};
         },
         u"[object Object]"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument mine = joined(ann, 'c');
        // Recording one ordinary version first creates the versions map that the case then writes
        // its odd value into.
        record(mine, {u"abcd"_qs});
        changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
            const auto versions = SharedAutomergeValues::objectOf(
                take(working.get(lineMap(working, 1), u"versions"_qs)), AutomergeObjectType::Map);
            return c.write(working, *versions);
        });

        changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
            return NativeCollisions::resolve(working, 1, c.text);
        });

        EXPECT_EQ(shownElements(mine).first().text(), c.text);
        // Both the ordinary version and the odd one were seen by the choice, so both keys go,
        // while the emptied map itself stays in the line.
        EXPECT_EQ(versionKeys(mine), QList<QStringList>{QStringList{}});
    }
}

// Ann recorded and resolved a collision while Bo, seeing neither, recorded it with two more versions.
// Settling gathers Bo's versions into the map that is read and drops the two the choice saw, whichever
// map is read, and a copy that takes the settled changes in shows the same.
TEST_F(CollisionsTest, SettlingGathersConcurrentVersionsMapsAndDropsWhatTheChoiceSaw)
{
    struct Case {
        const char* name;
        char other;   // the other writer's actor: the higher actor's map is the one read
        bool current; // settle a copy, reading the live document, as the engine does
    };
    const QList<Case> cases{
        {"the chooser's map is read", '1', false},
        {"the other writer's map is read", 'f', false},
        {"the chooser's map is read, settling a copy", '1', true},
        {"the other writer's map is read, settling a copy", 'f', true},
    };
    const QStringList left = sortedKeys({u"third"_qs, u"fourth"_qs});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument mine = joined(ann, 'a');
        AutomergeDocument other = joined(ann, c.other);
        record(mine, {u"abcd"_qs, u"wxyz"_qs});
        changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
            return NativeCollisions::resolve(working, 1, u"wxyz"_qs);
        });
        // Recorded on a copy that never saw Ann's collision or her choice, so this makes a second
        // versions map that still holds the two keys the choice has dealt with.
        record(other, {u"abcd"_qs, u"wxyz"_qs, u"third"_qs, u"fourth"_qs});
        send(other, mine);
        const auto read =
            SharedAutomergeValues::objectOf(take(mine.get(lineMap(mine, 1), u"versions"_qs)), AutomergeObjectType::Map);
        // Object ids end in the actor that made them, so this confirms that the case really reads
        // the map it is named after: actor 1 sorts below a, leaving the chooser's map in front,
        // and f sorts above it.
        ASSERT_EQ(read->text().endsWith(u'@' + actor(c.other).hex()), c.other > 'a');

        if (c.current) {
            // The fork stands in for the live document: settle gets it as a separate argument to
            // read from, while its changes go into the working copy. Both ways must end in the
            // same state.
            AutomergeDocument live = take(mine.fork());
            changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
                return NativeCollisions::settle(working, std::nullopt, &live);
            });
        } else {
            changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
                return NativeCollisions::settle(working, std::nullopt);
            });
        }
        // The other writer has settled nothing, so its copy must reach the same result from the
        // received changes alone.
        send(mine, other);

        for (const AutomergeDocument* copy : {&mine, &other}) {
            // The map that is read must hold exactly the two unseen versions, even when they were
            // recorded in the other one. The loop then goes through every map, because a seen key
            // left in a map that is not read could come back once that map is.
            EXPECT_EQ(versionKeys(*copy).first(), left);
            for (const QStringList& keys : versionKeys(*copy))
                EXPECT_FALSE(keys.contains(NativeCollisions::versionKey(u"abcd"_qs))
                             || keys.contains(NativeCollisions::versionKey(u"wxyz"_qs)));
            const auto shown = take(NativeSharedScriptModel::visibleElements(*copy)).first();
            EXPECT_EQ(shown.element.text(), u"wxyz"_qs);
            EXPECT_EQ(shown.versions, (QList<NativeVersion>{version(u"third"_qs), version(u"fourth"_qs)}));
        }
    }
}

// The mark under "deletedAs" holds a text. While it equals the line's text the line counts as
// hidden and acknowledging changes nothing; once the two differ, acknowledging removes the mark.
TEST_F(CollisionsTest, ARestoredLineIsAcknowledgedOnlyOnceItsTextDiffersFromItsMark)
{
    const AutomergeObjectId map = lineMap(ann, 2);
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return SharedAutomergeValues::lift(working.put(map, u"deletedAs"_qs, u"Untouched"_qs));
    });
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::acknowledgeRestored(working, 2);
    });
    // Read at this point because the next change overwrites the mark, after which the outcome of
    // the first acknowledgement could no longer be told.
    const bool stillHidden = take(ann.get(map, u"deletedAs"_qs)).has_value();
    // The mark is changed here instead of the line: the text is still "Untouched", so "Untouch"
    // makes the two differ without a text edit that might touch the mark itself.
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return SharedAutomergeValues::lift(working.put(map, u"deletedAs"_qs, u"Untouch"_qs));
    });
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::acknowledgeRestored(working, 2);
    });

    EXPECT_TRUE(stillHidden);
    EXPECT_FALSE(take(ann.get(map, u"deletedAs"_qs)).has_value());
}

} // namespace
