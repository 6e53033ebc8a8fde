/*
 * Drives AutomergeDocument through the engine and checks what comes back: values, text, history,
 * cursors, patches and errors. Edits go to objects named by the ids that earlier calls returned,
 * and gather in an open change until a commit, or a call such as heads() or encodeChangesSince(),
 * closes it. Documents then exchange work by fork and merge, or as encoded bytes that another
 * document loads or applies, and the two sides are compared by heads and content. Where ids,
 * cursors or the winner of a conflict matter, the actor is fixed, since all of them depend on it.
 * Failures arrive as results with a kind, so results are checked before use, except in setup steps
 * that are dereferenced directly.
 */
#include "AutomergeTestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace {

class AutomergeDocumentTest : public AutomergeFixture {
protected:
    // The id of the map that each document starts with; being no edit of its own, it works for any
    // document here.
    const AutomergeObjectId root = AutomergeObjectId::root();
};

// Writes one key per kind of scalar, then reads them from a reloaded copy, so the values have
// passed through the saved bytes and not just through memory.
TEST_F(AutomergeDocumentTest, ScalarsComeBackAsTheyWentIn)
{
    // The integers include 2^60 and both 64-bit limits, which a detour through a double could
    // damage. 2.0 must stay a floating-point value although it is whole. The byte array is given
    // its length because it starts with a zero byte.
    const std::vector<std::pair<QString, AutomergeScalar>> cases = {
        {QStringLiteral("null"), nullptr},
        {QStringLiteral("true"), true},
        {QStringLiteral("int"), qint64(-42)},
        {QStringLiteral("int past 2^53"), qint64(1) << 60},
        {QStringLiteral("int min"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("uint max"), std::numeric_limits<quint64>::max()},
        {QStringLiteral("whole f64"), 2.0},
        {QStringLiteral("f64"), -0.125},
        {QStringLiteral("string"), QStringLiteral(u"Scène 😀")},
        {QStringLiteral("bytes"), QByteArray("\x00\xff\x10", 3)},
        {QStringLiteral("counter"), AutomergeCounter{7}},
        {QStringLiteral("timestamp"), AutomergeTimestamp{1700000000123}},
    };
    AutomergeDocument document = newDocument();

    for (const auto& [key, value] : cases)
        ASSERT_TRUE(succeeded(document.put(root, key, value))) << key.toStdString();
    ASSERT_TRUE(succeeded(document.commit()));
    auto reloaded = AutomergeDocument::load(host, *document.save());

    ASSERT_TRUE(succeeded(reloaded));
    for (const auto& [key, value] : cases) {
        auto read = reloaded->get(root, key);
        ASSERT_TRUE(succeeded(read));
        ASSERT_TRUE(read->has_value()) << key.toStdString();
        // The first star opens the result of the call, the second the optional inside it. The
        // expected scalar is converted because get() answers with the wider value type, which can
        // also be an object.
        EXPECT_EQ(**read, automergeValue(value)) << key.toStdString();
    }
    // A missing key is a successful read with no value, not an error.
    EXPECT_FALSE(reloaded->get(root, QStringLiteral("missing"))->has_value());
}

// Builds a list holding a map holding a text, then reads the same content as JSON, as values, as
// keys and as entries.
TEST_F(AutomergeDocumentTest, MapsListsAndTextsNest)
{
    AutomergeDocument document = newDocument();

    auto elements = document.putObject(root, QStringLiteral("elements"), AutomergeObjectType::List);
    ASSERT_TRUE(succeeded(elements));
    auto line = document.insertObject(*elements, 0, AutomergeObjectType::Map);
    ASSERT_TRUE(succeeded(line));
    auto text = document.putObject(*line, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(text));
    ASSERT_TRUE(succeeded(document.splice(*text, 0, 0, QStringLiteral("INT. HOUSE"))));
    ASSERT_TRUE(succeeded(document.put(*line, QStringLiteral("type"), QStringLiteral("sceneHeading"))));
    ASSERT_TRUE(succeeded(document.insert(*elements, 1, qint64(3))));
    // Inserting at 0 moves the others up: the list goes from [line, 3] to ["first", line, 3]. The
    // id in line still names the same map, as ids do not depend on position.
    ASSERT_TRUE(succeeded(document.insert(*elements, 0, QStringLiteral("first"))));

    auto json = document.toJson();
    ASSERT_TRUE(succeeded(json));
    // JSON has one kind of number here, so the integer 3 shows up as 3.0, while values() below
    // still gives it as qint64(3).
    const JSONValue expected =
        JSONObject{{QStringLiteral("elements"),
                    JSONArray{QStringLiteral("first"),
                              JSONObject{{QStringLiteral("text"), QStringLiteral("INT. HOUSE")},
                                         {QStringLiteral("type"), QStringLiteral("sceneHeading")}},
                              3.0}}};
    EXPECT_TRUE(*json == expected);
    // Nested objects are listed by type and id and not by content, so reading a list does not read
    // what lies beneath it.
    EXPECT_EQ(
        *document.values(*elements),
        (QList<AutomergeValue>{QStringLiteral("first"), AutomergeObject{AutomergeObjectType::Map, *line}, qint64(3)}));
    EXPECT_EQ(*document.keys(*line), (QStringList{QStringLiteral("text"), QStringLiteral("type")}));
    EXPECT_EQ(document.entries(*line)->value(QStringLiteral("text")),
              AutomergeValue(AutomergeObject{AutomergeObjectType::Text, *text}));
    EXPECT_EQ(*document.length(*elements), 3);

    // The cast selects a list index and not a key. Index 2 is the number 3, which leaves "first"
    // and the line.
    ASSERT_TRUE(succeeded(document.remove(*elements, qint64(2))));
    ASSERT_TRUE(succeeded(document.remove(*line, QStringLiteral("type"))));
    EXPECT_EQ(*document.length(*elements), 2);
    EXPECT_EQ(*document.keys(*line), QStringList{QStringLiteral("text")});
}

// Text positions count UTF-16 units, as QString does, so positions can pass between the two
// without conversion.
TEST_F(AutomergeDocumentTest, TextIsSplicedByUtf16Index)
{
    AutomergeDocument document = newDocument();
    auto text = document.putObject(root, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(text));

    // Four units: "a" at 0, the emoji at 1 and 2, "b" at 3. Inserting at 3 gives "a😀Xb", and
    // replacing two units at 1 gives "aéXb", again four units.
    ASSERT_TRUE(succeeded(document.splice(*text, 0, 0, QStringLiteral(u"a😀b"))));
    ASSERT_TRUE(succeeded(document.splice(*text, 3, 0, QStringLiteral("X"))));  // after the pair
    ASSERT_TRUE(succeeded(document.splice(*text, 1, 2, QStringLiteral(u"é")))); // the pair itself

    EXPECT_EQ(*document.text(*text), QStringLiteral(u"aéXb"));
    EXPECT_EQ(*document.length(*text), 4);
}

// A QString may hold half of a surrogate pair, which has no valid UTF-8 form. The four places
// where a caller's string enters are tried: text, value, key and commit message.
TEST_F(AutomergeDocumentTest, LoneSurrogatesAreRefusedBeforeTheyReachTheDocument)
{
    AutomergeDocument document = newDocument();
    auto text = document.putObject(root, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(text));
    // 0xD800 is the first half of a pair, with nothing after it to complete it.
    const QString lone = QStringLiteral("x") + QChar(0xD800);

    EXPECT_TRUE(failedWith(document.splice(*text, 0, 0, lone), AutomergeError::Kind::InvalidArgument));
    EXPECT_TRUE(failedWith(document.put(root, QStringLiteral("k"), lone), AutomergeError::Kind::InvalidArgument));
    EXPECT_TRUE(failedWith(document.put(root, lone, true), AutomergeError::Kind::InvalidArgument));
    EXPECT_TRUE(failedWith(document.commit(lone), AutomergeError::Kind::InvalidArgument));
    // A refused call must leave no trace: the text is still empty and neither refused key appears.
    EXPECT_EQ(*document.text(*text), QString());
    EXPECT_EQ(*document.keys(root), QStringList{QStringLiteral("text")});
}

// Makes two changes, one with message and time and one without, and reads both back by hash.
TEST_F(AutomergeDocumentTest, CommitsCarryMessageTimeActorAndDependencies)
{
    AutomergeDocument document = newDocument(actorId(QStringLiteral("0a0b")));
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("a"), qint64(1))));
    // The time has a fraction of 999 ms. Changes keep whole seconds and the fraction is dropped,
    // not rounded, so 1700000000 is expected below.
    auto first = document.commit(QStringLiteral("First"), QDateTime::fromMSecsSinceEpoch(1700000000999, Qt::UTC));
    ASSERT_TRUE(succeeded(first) && first->has_value());
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("a"), qint64(2))));
    auto second = document.commit();
    ASSERT_TRUE(succeeded(second) && second->has_value());

    // With no open edits there is nothing to commit, even when a message is given. The call
    // succeeds and returns no hash.
    auto nothing = document.commit(QStringLiteral("Empty"));
    auto firstChange = document.change(**first);
    auto secondChange = document.change(**second);

    ASSERT_TRUE(succeeded(nothing));
    EXPECT_FALSE(nothing->has_value());
    ASSERT_TRUE(succeeded(firstChange) && firstChange->has_value());
    ASSERT_TRUE(succeeded(secondChange) && secondChange->has_value());
    const AutomergeChange& one = **firstChange;
    const AutomergeChange& two = **secondChange;
    EXPECT_EQ(one.message, std::optional<QString>(QStringLiteral("First")));
    EXPECT_EQ(one.time, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(one.actor, actorId(QStringLiteral("0a0b")));
    // Sequence numbers count the changes of one actor and start at 1.
    EXPECT_EQ(one.sequence, 1u);
    EXPECT_TRUE(one.dependencies.isEmpty());
    // A commit without message and time records no message and time 0 and not the current time,
    // which keeps the bytes of a change repeatable.
    EXPECT_EQ(two.message, std::nullopt);
    EXPECT_EQ(two.time.toSecsSinceEpoch(), 0);
    EXPECT_EQ(two.sequence, 2u);
    // The second change depends on the first because that was the only head when it was made; the
    // first has nothing before it.
    EXPECT_EQ(two.dependencies, QList<AutomergeChangeHash>{**first});
    EXPECT_EQ(*document.history(), (QList<AutomergeChangeHash>{**first, **second}));
    EXPECT_TRUE(*document.heads() == AutomergeHeads{**second});
    EXPECT_EQ(document.actor(), actorId(QStringLiteral("0a0b")));
    // Any 32 bytes form a valid hash, so this one is well formed but names no change. change()
    // answers it with no value, holdsChange() with false.
    EXPECT_FALSE(document.change(*AutomergeChangeHash::fromBytes(QByteArray(32, 'z')))->has_value());
    EXPECT_TRUE(*document.holdsChange(**first));
    EXPECT_FALSE(*document.holdsChange(*AutomergeChangeHash::fromBytes(QByteArray(32, 'z'))));
    // A default-made hash is also answered with false and not with an error.
    EXPECT_FALSE(*document.holdsChange(AutomergeChangeHash()));
}

// Passing heads to a read gives the document as of those heads, whatever has been edited since.
TEST_F(AutomergeDocumentTest, ReadsAtOlderHeadsSeeTheDocumentAsItWas)
{
    AutomergeDocument document = newDocument();
    auto text = document.putObject(root, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(document.splice(*text, 0, 0, QStringLiteral("old"))));
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("n"), qint64(1))));
    // There is no commit before this: asking for the heads closes the open change, so the edits
    // above belong to old and those below do not.
    const AutomergeHeads old = *document.heads();
    ASSERT_TRUE(succeeded(document.splice(*text, 0, 3, QStringLiteral("new text"))));
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("m"), qint64(2))));

    EXPECT_EQ(*document.text(*text, old), QStringLiteral("old"));
    EXPECT_EQ(*document.length(*text, old), 3);
    // Keys come in sorted order, not in the order they were written: "text" was made before "n".
    EXPECT_EQ(*document.keys(root, old), (QStringList{QStringLiteral("n"), QStringLiteral("text")}));
    EXPECT_FALSE(document.get(root, QStringLiteral("m"), old)->has_value());
    EXPECT_TRUE(*document.toJson(root, old)
                == JSONValue(JSONObject{{QStringLiteral("n"), 1.0}, {QStringLiteral("text"), QStringLiteral("old")}}));
    // Empty heads mean the point before any change, hence an empty object. Leaving the argument
    // out means the present state, so the two must not be confused.
    EXPECT_TRUE(*document.toJson(root, AutomergeHeads()) == JSONValue(JSONObject()));
}

// A timestamp has no counterpart in JSON, so toJson() fails as a whole instead of passing the
// value off as the plain number 5.
TEST_F(AutomergeDocumentTest, ValuesWithoutJsonFormAreNotGuessed)
{
    AutomergeDocument document = newDocument();
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("when"), AutomergeTimestamp{5})));

    EXPECT_TRUE(failedWith(document.toJson(), AutomergeError::Kind::UnexpectedAnswer));
}

// A cursor is tied to a character and not to an index, so its position shifts as text comes and
// goes around it.
TEST_F(AutomergeDocumentTest, CursorsStayWithTheirCharacter)
{
    AutomergeDocument document = newDocument(actorId(QStringLiteral("aabb")));
    auto text = document.putObject(root, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(document.splice(*text, 0, 0, QStringLiteral("abc"))));

    // Both cursors are taken at index 1, the "b". They differ only in where they go once that
    // character is deleted.
    auto atB = document.cursor(*text, 1);
    auto beforeB = document.cursor(*text, 1, std::nullopt, AutomergeCursorMove::Before);
    // Index 3 equals the length, where there is no character to hold on to; this gives the end
    // cursor, which follows the end of the text.
    auto end = document.cursor(*text, 3);
    ASSERT_TRUE(succeeded(atB) && succeeded(beforeB) && succeeded(end));
    // The emoji takes two units, which moves "b" from 1 to 3 and the end from 3 to 5.
    ASSERT_TRUE(succeeded(document.splice(*text, 0, 0, QStringLiteral(u"😀"))));

    // "abc" was made by operations 2, 3 and 4 of actor aabb (1 made the text).
    EXPECT_EQ(atB->text(), QStringLiteral("3@aabb"));
    EXPECT_EQ(beforeB->text(), QStringLiteral("-3@aabb"));
    EXPECT_EQ(atB->bytes().toHex(), QByteArray("010302aabb0302"));
    EXPECT_EQ(end->text(), QStringLiteral("e"));
    EXPECT_EQ(*document.cursorPosition(*text, *atB), 3);
    EXPECT_EQ(*document.cursorPosition(*text, *end), 5);
    // With "b" gone, one cursor moves on to "c", the other back to "a".
    ASSERT_TRUE(succeeded(document.splice(*text, 3, 1, QString())));
    // The text is now the emoji at 0 and 1, "a" at 2 and "c" at 3. The default cursor gives 3 and
    // the one made with Before gives 2.
    EXPECT_EQ(*document.cursorPosition(*text, *atB), 3);
    EXPECT_EQ(*document.cursorPosition(*text, *beforeB), 2);
}

// Two wrong cursors fail in different ways, and the document is then used again to show that
// neither failure spoiled it.
TEST_F(AutomergeDocumentTest, ACursorOfAnotherObjectIsAnErrorAndTheHostGoesOn)
{
    AutomergeDocument document = newDocument(actorId(QStringLiteral("aabb")));
    auto text = document.putObject(root, QStringLiteral("text"), AutomergeObjectType::Text);
    auto other = document.putObject(root, QStringLiteral("other"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(document.splice(*text, 0, 0, QStringLiteral("abc"))));
    ASSERT_TRUE(succeeded(document.splice(*other, 0, 0, QStringLiteral("xyz"))));
    auto inOther = document.cursor(*other, 1);
    ASSERT_TRUE(succeeded(inOther));

    // This cursor reads well but names an actor that the document has never seen, which the
    // library reports as an ordinary error.
    auto unknownActor = document.cursorPosition(*text, *AutomergeCursor::fromText(QStringLiteral("99@ccdd")));
    auto otherObject = document.cursorPosition(*text, *inOther);

    EXPECT_TRUE(failedWith(unknownActor, AutomergeError::Kind::Library));
    // The library stops on an assertion here; the layer reports it and the host stays usable.
    EXPECT_TRUE(failedWith(otherObject, AutomergeError::Kind::Panic));
    // The documents of a test share one host, so a terminated host would take the others down with
    // it. The edit below shows that this document also still works.
    EXPECT_FALSE(host->isTerminated());
    EXPECT_TRUE(succeeded(document.splice(*text, 3, 0, QStringLiteral("d"))));
    EXPECT_EQ(*document.text(*text), QStringLiteral("abcd"));
}

// Compares a fork at earlier heads with a fork of the present state.
TEST_F(AutomergeDocumentTest, ForkAtOlderHeadsHoldsExactlyThatHistory)
{
    AutomergeDocument document = newDocument();
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("a"), qint64(1))));
    ASSERT_TRUE(succeeded(document.commit()));
    const AutomergeHeads old = *document.heads();
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("b"), qint64(2))));
    ASSERT_TRUE(succeeded(document.commit()));

    // Stops at old, so the change that wrote "b" is not in the fork, which holds one change of the
    // two.
    auto fork = document.forkAt(old, actorId(QStringLiteral("f0f0")));
    auto current = document.fork();

    ASSERT_TRUE(succeeded(fork) && succeeded(current));
    EXPECT_TRUE(*fork->heads() == old);
    EXPECT_EQ(fork->history()->size(), 1);
    EXPECT_EQ(fork->actor(), actorId(QStringLiteral("f0f0")));
    EXPECT_TRUE(*current->heads() == *document.heads());
    // A fork made without an actor gets a new one. Two copies writing under the same actor could
    // otherwise produce different changes with the same sequence number.
    EXPECT_FALSE(current->actor() == document.actor());
    // The hash is well formed but belongs to no change here, so there is no point in history to
    // fork at.
    EXPECT_TRUE(failedWith(document.forkAt(AutomergeHeads{*AutomergeChangeHash::fromBytes(QByteArray(32, '\0'))}),
                           AutomergeError::Kind::Library));
}

// Two copies edit the same text and one also writes a key. The merge must keep both edits and
// report just what was new to the receiving side.
TEST_F(AutomergeDocumentTest, MergingConcurrentWorkGivesBothSidesAndThePatches)
{
    AutomergeDocument base = newDocument(actorId(QStringLiteral("01")));
    auto text = base.putObject(root, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(base.splice(*text, 0, 0, QStringLiteral("middle"))));
    ASSERT_TRUE(succeeded(base.commit()));
    auto other = base.fork(actorId(QStringLiteral("02")));
    ASSERT_TRUE(succeeded(other));
    ASSERT_TRUE(succeeded(base.splice(*text, 0, 0, QStringLiteral("start "))));
    // Index 6 is the end of "middle" in this copy, which knows nothing of "start ".
    ASSERT_TRUE(succeeded(other->splice(*text, 6, 0, QStringLiteral(" end"))));
    ASSERT_TRUE(succeeded(other->put(root, QStringLiteral("done"), true)));

    auto patches = base.mergeWithPatches(*other);

    ASSERT_TRUE(succeeded(patches));
    EXPECT_EQ(*base.text(*text), QStringLiteral("start middle end"));
    // The insertion of "start " gets no patch, since base had it already. That leaves the put of
    // "done" and the splice of " end".
    ASSERT_EQ(patches->size(), 2);
    const AutomergePatch& put = patches->at(0);
    EXPECT_EQ(put.action, AutomergePatch::Action::Put);
    EXPECT_TRUE(put.object.isRoot() && put.path.isEmpty());
    EXPECT_EQ(put.prop, AutomergeProp(QStringLiteral("done")));
    EXPECT_EQ(put.values, QList<AutomergeValue>{true});
    const AutomergePatch& splice = patches->at(1);
    EXPECT_EQ(splice.action, AutomergePatch::Action::SpliceText);
    EXPECT_EQ(splice.object, *text);
    // The path lists the steps from the root down to the object: here a single one, the key "text"
    // of the root. For a change to the root itself, as above, it is empty.
    EXPECT_EQ(splice.path, (QList<AutomergePathElement>{{root, QStringLiteral("text")}}));
    // The patch speaks of the receiving text: " end" was inserted at 6 in the other copy, but
    // after "start " that place is 12.
    EXPECT_EQ(splice.prop, AutomergeProp(qint64(12)));
    EXPECT_EQ(splice.text, QStringLiteral(" end"));
    // Merging the same work again brings no new change, so it succeeds with no patches.
    auto again = base.mergeWithPatches(*other);
    ASSERT_TRUE(succeeded(again));
    EXPECT_TRUE(again->isEmpty());
}

// Both copies write "title" without knowing of each other, which leaves two values for one key.
// The patch has to carry the winner and a mark that others exist.
TEST_F(AutomergeDocumentTest, ConcurrentPutsOfOneKeyReportAConflict)
{
    AutomergeDocument left = newDocument(actorId(QStringLiteral("01")));
    ASSERT_TRUE(succeeded(left.commit()));
    auto right = left.fork(actorId(QStringLiteral("02")));
    ASSERT_TRUE(succeeded(right));
    // Both writes are the first operation of their documents, so their counters are equal and the
    // actor decides: 02 beats 01.
    ASSERT_TRUE(succeeded(left.put(root, QStringLiteral("title"), QStringLiteral("Left"))));
    ASSERT_TRUE(succeeded(right->put(root, QStringLiteral("title"), QStringLiteral("Right"))));

    auto patches = left.mergeWithPatches(*right);

    ASSERT_TRUE(succeeded(patches));
    ASSERT_EQ(patches->size(), 1);
    EXPECT_EQ(patches->front().action, AutomergePatch::Action::Put);
    EXPECT_TRUE(patches->front().conflict);
    // The higher actor wins, in both copies.
    EXPECT_EQ(patches->front().values, QList<AutomergeValue>{QStringLiteral("Right")});
    EXPECT_EQ(**left.get(root, QStringLiteral("title")), AutomergeValue(QStringLiteral("Right")));
}

// A plain read gives one of the concurrent values; the others stay readable until a write replaces them.
TEST_F(AutomergeDocumentTest, EveryConcurrentValueOfAKeyIsReadWithTheWinnerLast)
{
    // Three actors write the same key at once, two making a map and one a string. The first
    // document then merges the other two.
    AutomergeDocument first = newDocument(actorId(QStringLiteral("01")));
    auto map = first.putObject(root, QStringLiteral("claims"), AutomergeObjectType::Map);
    ASSERT_TRUE(succeeded(first.put(*map, QStringLiteral("alone"), qint64(1))));
    ASSERT_TRUE(succeeded(first.commit()));
    auto second = first.fork(actorId(QStringLiteral("02")));
    auto third = first.fork(actorId(QStringLiteral("03")));
    ASSERT_TRUE(succeeded(second) && succeeded(third));
    // These heads already contain the map and its key "alone", but none of the three writes to
    // "key".
    const AutomergeHeads before = *first.heads();
    auto mine = first.putObject(*map, QStringLiteral("key"), AutomergeObjectType::Map);
    auto theirs = second->putObject(*map, QStringLiteral("key"), AutomergeObjectType::Map);
    ASSERT_TRUE(succeeded(third->put(*map, QStringLiteral("key"), QStringLiteral("text"))));
    ASSERT_TRUE(succeeded(first.merge(*second)));
    ASSERT_TRUE(succeeded(first.merge(*third)));

    auto all = first.conflicts(*map, QStringLiteral("key"));
    auto winner = first.get(*map, QStringLiteral("key"));

    ASSERT_TRUE(succeeded(all) && succeeded(winner));
    // The three writes carry the same operation counter, so they are ordered by actor: 01, 02, 03.
    // The list therefore ends with the string from 03, the value that a plain get() returns.
    EXPECT_EQ(*all,
              (QList<AutomergeValue>{AutomergeObject{AutomergeObjectType::Map, *mine},
                                     AutomergeObject{AutomergeObjectType::Map, *theirs}, QStringLiteral("text")}));
    EXPECT_EQ(all->last(), **winner);
    EXPECT_EQ(*first.conflicts(*map, QStringLiteral("alone")), QList<AutomergeValue>{qint64(1)});
    // A key without a value gives an empty list, both when it never existed and when it did not
    // exist yet at the given heads.
    EXPECT_TRUE(first.conflicts(*map, QStringLiteral("missing"))->isEmpty());
    EXPECT_TRUE(first.conflicts(*map, QStringLiteral("key"), before)->isEmpty());
    // One write over them all leaves one value.
    ASSERT_TRUE(succeeded(first.put(*map, QStringLiteral("key"), true)));
    // The write was made after the merge and so with knowledge of all three values, which is why
    // it replaces them and does not become a fourth.
    EXPECT_EQ(*first.conflicts(*map, QStringLiteral("key")), QList<AutomergeValue>{true});
}

// Asks for the changes between two past points while the document has already moved beyond both.
TEST_F(AutomergeDocumentTest, ADiffBetweenOlderHeadsGivesEachDeletionAndNamesObjectsAsTheyStoodThen)
{
    AutomergeDocument document = newDocument(actorId(QStringLiteral("01")));
    auto elements = document.putObject(root, QStringLiteral("elements"), AutomergeObjectType::List);
    auto line = document.insertObject(*elements, 0, AutomergeObjectType::Map);
    auto text = document.putObject(*line, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(document.splice(*text, 0, 0, QStringLiteral("0123456789"))));
    ASSERT_TRUE(succeeded(document.commit()));
    const AutomergeHeads from = *document.heads();
    // "0123456789" becomes "0456789". The next splice counts in that shorter text: four units from
    // 3 on are "6789", which leaves "045".
    ASSERT_TRUE(succeeded(document.splice(*text, 1, 3, QString())));
    ASSERT_TRUE(succeeded(document.splice(*text, 3, 4, QString())));
    ASSERT_TRUE(succeeded(document.commit()));
    const AutomergeHeads to = *document.heads();
    // Later, another line goes in before it: the path at `to` still leads through the first item.
    auto later = document.insertObject(*elements, 0, AutomergeObjectType::Map);
    ASSERT_TRUE(succeeded(document.putObject(*later, QStringLiteral("text"), AutomergeObjectType::Text)));
    ASSERT_TRUE(succeeded(document.commit()));

    // The document is ahead of to at this point, so the answer must come from history and not from
    // the current state.
    auto patches = document.diff(from, to);

    ASSERT_TRUE(succeeded(patches));
    ASSERT_EQ(patches->size(), 2);
    // The two deletions stay separate, and each index holds for the text as the patches before it
    // have left it: 3 units at 1, then 4 at 3. Someone applying them must keep this order.
    for (const auto& [patch, at, length] : {std::tuple{patches->at(0), 1, 3}, std::tuple{patches->at(1), 3, 4}}) {
        EXPECT_EQ(patch.action, AutomergePatch::Action::Delete);
        EXPECT_EQ(patch.object, *text);
        EXPECT_EQ(patch.prop, AutomergeProp(qint64(at)));
        EXPECT_EQ(patch.length, length);
        EXPECT_EQ(patch.path,
                  (QList<AutomergePathElement>{
                      {root, QStringLiteral("elements")}, {*elements, qint64(0)}, {*line, QStringLiteral("text")}}));
    }
    // The same heads on both sides leave nothing to report.
    EXPECT_TRUE(document.diff(to, to)->isEmpty());
}

// A reader with the same starting point receives several nested edits in one go. Each patch must
// name the right object and the way to it, although indices shifted within the batch.
TEST_F(AutomergeDocumentTest, PatchesNameTheObjectsOfNestedEditsInOneBatch)
{
    AutomergeDocument writer = newDocument(actorId(QStringLiteral("0101")));
    auto elements = writer.putObject(root, QStringLiteral("elements"), AutomergeObjectType::List);
    QList<AutomergeObjectId> lines;
    QList<AutomergeObjectId> texts;
    // lines[i] and texts[i] belong together, and the text of line i is "line i".
    for (int i = 0; i < 3; ++i) {
        lines.append(*writer.insertObject(*elements, i, AutomergeObjectType::Map));
        texts.append(*writer.putObject(lines.last(), QStringLiteral("text"), AutomergeObjectType::Text));
        ASSERT_TRUE(succeeded(writer.splice(texts.last(), 0, 0, QStringLiteral("line %1").arg(i))));
    }
    ASSERT_TRUE(succeeded(writer.commit()));
    // Loading the saved bytes keeps the object ids, so ids taken from the writer can be compared
    // with those in the reader's patches.
    auto reader = AutomergeDocument::load(host, *writer.save());
    ASSERT_TRUE(succeeded(reader));
    const AutomergeHeads before = *writer.heads();
    // One batch: a new first line, an edit of the line now third, a removed key, a removed line.
    const AutomergeObjectId added = *writer.insertObject(*elements, 0, AutomergeObjectType::Map);
    ASSERT_TRUE(succeeded(writer.put(added, QStringLiteral("id"), qint64(9))));
    ASSERT_TRUE(succeeded(writer.splice(texts[1], 4, 0, QStringLiteral("!"))));
    ASSERT_TRUE(succeeded(writer.remove(lines[0], QStringLiteral("text"))));
    // After the insertion at 0 the old lines stand at 1, 2 and 3, so index 3 is lines[2].
    ASSERT_TRUE(succeeded(writer.remove(*elements, qint64(3))));
    ASSERT_TRUE(succeeded(writer.commit()));

    auto patches = reader->applyEncodedChangesWithPatches(*writer.encodeChangesSince(before));

    ASSERT_TRUE(succeeded(patches));
    // Flags are used because the test does not settle in which order the patches arrive, just that
    // each of the four edits is reported.
    bool sawInsert = false;
    bool sawSplice = false;
    bool sawKeyRemoved = false;
    bool sawLineRemoved = false;
    for (const AutomergePatch& patch : *patches) {
        // Every path step names the object it passes through, which the document can confirm.
        for (qsizetype i = 0; i + 1 < patch.path.size(); ++i) {
            // Follows the path in the reader, which already holds the whole batch: the value at
            // this step must be the object that the next step names. A path with one step or none
            // has nothing to follow and skips the loop.
            auto next = reader->get(patch.path[i].object, patch.path[i].prop);
            ASSERT_TRUE(succeeded(next) && next->has_value());
            EXPECT_EQ(std::get<AutomergeObject>(**next).id, patch.path[i + 1].object);
        }
        switch (patch.action) {
        case AutomergePatch::Action::Insert:
            sawInsert = true;
            EXPECT_EQ(patch.object, *elements);
            EXPECT_EQ(patch.values, (QList<AutomergeValue>{AutomergeObject{AutomergeObjectType::Map, added}}));
            break;
        case AutomergePatch::Action::SpliceText:
            sawSplice = true;
            EXPECT_EQ(patch.object, texts[1]);
            // The last step of the path is the direct parent of the changed object, here the line
            // that holds the text.
            EXPECT_EQ(patch.path.last().object, lines[1]);
            EXPECT_EQ(patch.prop, AutomergeProp(qint64(4)));
            break;
        case AutomergePatch::Action::Delete:
            // Removing a key and removing a list item share one action. The object tells them
            // apart: a line for the key, the list for the item.
            if (patch.object == lines[0]) {
                sawKeyRemoved = true;
                EXPECT_EQ(patch.prop, AutomergeProp(QStringLiteral("text")));
            } else {
                sawLineRemoved = true;
                EXPECT_EQ(patch.object, *elements);
                EXPECT_EQ(patch.length, 1);
            }
            break;
        // Other actions are let through, since the batch also writes a value into the new line.
        default:
            break;
        }
    }
    // Without this check an empty list of patches would pass, as the loop would have compared
    // nothing.
    EXPECT_TRUE(sawInsert && sawSplice && sawKeyRemoved && sawLineRemoved);
    EXPECT_TRUE(*reader->heads() == *writer.heads());
    EXPECT_TRUE(*reader->toJson() == *writer.toJson());
}

// Editing a document in place gives the bytes and patches that editing a fork and merging it would.
TEST_F(AutomergeDocumentTest, EditsInPlaceGiveTheChangeAndPatchesOfAMergedFork)
{
    // The same edits are made twice, on a fork whose change goes to copy and directly on live, and
    // then the bytes, patches and content are compared.
    AutomergeDocument live = newDocument(actorId(QStringLiteral("0202")));
    auto elements = live.putObject(root, QStringLiteral("elements"), AutomergeObjectType::List);
    QList<AutomergeObjectId> lines;
    QList<AutomergeObjectId> texts;
    for (int i = 0; i < 3; ++i) {
        lines.append(*live.insertObject(*elements, i, AutomergeObjectType::Map));
        texts.append(*live.putObject(lines.last(), QStringLiteral("text"), AutomergeObjectType::Text));
        ASSERT_TRUE(succeeded(live.splice(texts.last(), 0, 0, QStringLiteral("line %1").arg(i))));
    }
    ASSERT_TRUE(succeeded(live.commit()));
    const AutomergeHeads before = *live.heads();
    // Takes no edits of its own; it stays at before until the fork's change is applied to it.
    auto copy = live.fork(live.actor());
    ASSERT_TRUE(succeeded(copy));
    // A failed ASSERT leaves only this lambda and not the test, so the comparisons below would
    // still run.
    const auto edit = [&](AutomergeDocument& document) {
        const AutomergeObjectId added = *document.insertObject(*elements, 0, AutomergeObjectType::Map);
        ASSERT_TRUE(succeeded(document.put(added, QStringLiteral("id"), qint64(9))));
        ASSERT_TRUE(succeeded(document.splice(texts[1], 4, 1, QStringLiteral("!😀"))));
        ASSERT_TRUE(succeeded(document.put(lines[2], QStringLiteral("deletedAs"), QStringLiteral("line 2"))));
        ASSERT_TRUE(succeeded(document.remove(lines[0], QStringLiteral("text"))));
        // Index 3 is lines[2] after the insertion at 0, the same line that was given "deletedAs"
        // just before.
        ASSERT_TRUE(succeeded(document.remove(*elements, qint64(3))));
    };
    // The fork keeps live's actor. A change contains its actor, so under another one the bytes
    // could not be equal.
    auto forked = live.fork(live.actor());
    ASSERT_TRUE(succeeded(forked));
    edit(*forked);
    const QByteArray forkBytes = *forked->encodeChangesSince(before);
    auto forkPatches = copy->applyEncodedChangesWithPatches(forkBytes);

    // Patches are counted from this point, so it has to come before the edits.
    ASSERT_TRUE(succeeded(live.startPatches()));
    // From here until the release, calls that would have to close the open change are refused,
    // while edits go on as usual.
    live.holdOpenChange(true);
    edit(live);
    // While held, nothing may close the open change.
    EXPECT_TRUE(failedWith(live.heads(), AutomergeError::Kind::InvalidArgument));
    EXPECT_TRUE(failedWith(live.commit(), AutomergeError::Kind::InvalidArgument));
    EXPECT_TRUE(failedWith(live.encodeChangesSince(before), AutomergeError::Kind::InvalidArgument));
    EXPECT_TRUE(failedWith(live.fork(), AutomergeError::Kind::InvalidArgument));
    // The held document is only the source of this merge, but its open change would have to be
    // closed to be handed over, so that is refused too.
    EXPECT_TRUE(failedWith(copy->merge(live), AutomergeError::Kind::InvalidArgument));
    live.holdOpenChange(false);
    // With the hold released, this call closes the open change and encodes it. No time is
    // recorded, so the result does not depend on when the test runs.
    const QByteArray bytes = *live.encodeChangesSince(before);
    auto patches = live.patchesSinceStart();

    ASSERT_TRUE(succeeded(forkPatches));
    ASSERT_TRUE(succeeded(patches));
    EXPECT_EQ(bytes, forkBytes);
    // Patches gathered while editing in place must equal, in content and order, those that copy
    // got from applying the fork's bytes.
    EXPECT_EQ(*patches, *forkPatches);
    EXPECT_TRUE(*live.toJson() == *copy->toJson());
}

// One key is committed, then the open change adds another and removes the first. The rollback must
// undo both of these and leave the commit alone.
TEST_F(AutomergeDocumentTest, ARollbackDropsTheOpenChangeOnly)
{
    AutomergeDocument document = newDocument();
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("kept"), qint64(1))));
    ASSERT_TRUE(succeeded(document.commit()));
    const AutomergeHeads before = *document.heads();
    // Starts after the commit, so just the open edits could show up as patches.
    ASSERT_TRUE(succeeded(document.startPatches()));
    ASSERT_TRUE(succeeded(document.put(root, QStringLiteral("dropped"), qint64(2))));
    ASSERT_TRUE(succeeded(document.remove(root, QStringLiteral("kept"))));

    ASSERT_TRUE(succeeded(document.rollback()));

    EXPECT_TRUE(*document.heads() == before);
    EXPECT_TRUE(*document.toJson() == JSONValue(JSONObject{{QStringLiteral("kept"), 1.0}}));
    // Edits that were rolled back must not be reported, or a listener would show content that the
    // document does not hold.
    auto patches = document.patchesSinceStart();
    ASSERT_TRUE(succeeded(patches));
    EXPECT_TRUE(patches->isEmpty());
}

// A saved document, compressed or not, with the changes made since appended: both readers take the
// bytes as one document holding every change.
TEST_F(AutomergeDocumentTest, ASavedDocumentWithTheChangesSinceAppendedLoadsAsOneDocument)
{
    AutomergeDocument writer = newDocument();
    auto text = writer.putObject(root, QStringLiteral("notes"), AutomergeObjectType::Text);
    // A long run of one letter compresses well, so the two saves clearly differ in size.
    ASSERT_TRUE(succeeded(writer.splice(*text, 0, 0, QString(4000, QChar(u'a')))));
    ASSERT_TRUE(succeeded(writer.commit()));
    const AutomergeHeads savedAt = *writer.heads();
    const QByteArray compressed = *writer.save();
    const QByteArray uncompressed = *writer.saveUncompressed();
    EXPECT_GT(uncompressed.size(), compressed.size());
    for (int i = 0; i < 3; ++i) {
        // Inserts at 0, 1 and 2 in turn, so the three letters end up side by side in front of the
        // run. Each one is a change of its own.
        ASSERT_TRUE(succeeded(writer.splice(*text, i, 0, QStringLiteral("x"))));
        ASSERT_TRUE(succeeded(writer.commit()));
    }
    // Left open: taking the changes closes it, as a save does.
    ASSERT_TRUE(succeeded(writer.put(root, QStringLiteral("title"), QStringLiteral("T"))));
    // Holds four changes: the three inserts and the title, whose change was still open.
    const QByteArray tail = *writer.encodeChangesSince(savedAt);
    const QString expected = QStringLiteral("xxx") + QString(4000, QChar(u'a'));

    // The appended bytes are the same for both forms of the save. Each joined result goes to
    // load(), which makes a document, and to applyEncodedChanges(), which adds to an empty one.
    for (const QByteArray& base : {compressed, uncompressed}) {
        auto loaded = AutomergeDocument::load(host, base + tail);
        ASSERT_TRUE(succeeded(loaded));
        EXPECT_TRUE(*loaded->heads() == *writer.heads());
        EXPECT_EQ(*loaded->text(*text), expected);
        AutomergeDocument reader = newDocument();
        ASSERT_TRUE(succeeded(reader.applyEncodedChanges(base + tail)));
        EXPECT_TRUE(*reader.heads() == *writer.heads());
        EXPECT_TRUE(*reader.toJson() == *writer.toJson());
    }
    // Nothing changed since: the uncompressed save loads to the same heads on its own.
    auto alone = AutomergeDocument::load(host, *writer.saveUncompressed());
    ASSERT_TRUE(succeeded(alone));
    EXPECT_TRUE(*alone->heads() == *writer.heads());
}

// The writer's two changes are delivered in the wrong order.
TEST_F(AutomergeDocumentTest, ChangesWaitForTheirDependencies)
{
    AutomergeDocument writer = newDocument();
    ASSERT_TRUE(succeeded(writer.put(root, QStringLiteral("a"), qint64(1))));
    ASSERT_TRUE(succeeded(writer.commit()));
    const QByteArray first = *writer.encodeChangesSince({});
    const AutomergeHeads afterFirst = *writer.heads();
    ASSERT_TRUE(succeeded(writer.put(root, QStringLiteral("b"), qint64(2))));
    ASSERT_TRUE(succeeded(writer.commit()));
    const QByteArray second = *writer.encodeChangesSince(afterFirst);
    AutomergeDocument reader = newDocument();

    // The second change depends on the first, which the reader lacks. This is no error: the change
    // is kept aside, and neither heads nor patches show it yet.
    auto early = reader.applyEncodedChangesWithPatches(second);
    ASSERT_TRUE(succeeded(early));
    EXPECT_TRUE(early->isEmpty());
    EXPECT_TRUE(reader.heads()->isEmpty());
    auto late = reader.applyEncodedChangesWithPatches(first);

    ASSERT_TRUE(succeeded(late));
    // The first change also releases the waiting one, so this single call reports the puts of "a"
    // and "b" together.
    EXPECT_EQ(late->size(), 2);
    EXPECT_TRUE(*reader.heads() == *writer.heads());
}

// Builds a change byte by byte, so the expected hash and bytes are worked out here and not taken
// from the library.
TEST_F(AutomergeDocumentTest, AChangeWrittenByHandLoadsAndMergesUnderItsHash)
{
    // An empty change of the all-zero actor: sequence 1, start op 1, time 0, no message, no operations.
    QByteArray contents;
    contents.append(char(0));                       // no dependencies
    contents.append(char(16));                      // actor id length
    contents.append(QByteArray(16, '\0'));          // actor id
    contents.append("\x01\x01\x00\x00\x00\x00", 6); // sequence, start op, time, message, other actors, columns
    // The contents are 1 + 1 + 16 + 6 = 24 bytes, so their length fits in one byte. The type and
    // length come first because the hash covers them too.
    const QByteArray hashed = QByteArray(1, char(1)) + QByteArray(1, char(contents.size())) + contents;
    // The whole hash names the change, and its first four bytes also serve as the checksum in the
    // chunk.
    const QByteArray hash = QCryptographicHash::hash(hashed, QCryptographicHash::Sha256);
    const QByteArray chunk = QByteArray("\x85\x6f\x4a\x83", 4) + hash.left(4) + hashed;
    // 4 opening bytes, 4 of checksum, 1 of type, 1 of length and 24 of contents.
    ASSERT_EQ(chunk.size(), 34);
    AutomergeDocument document = newDocument();

    auto genesis = AutomergeDocument::load(host, chunk);
    ASSERT_TRUE(succeeded(genesis));
    // The receiving document has no change of its own, so afterwards its only head is the change
    // written here.
    ASSERT_TRUE(succeeded(document.merge(*genesis)));

    EXPECT_TRUE(*document.heads() == AutomergeHeads{*AutomergeChangeHash::fromBytes(hash)});
    // The change comes out byte for byte as it went in; any difference would alter its hash.
    EXPECT_EQ(*document.encodeChangesSince({}), chunk);
    // Taking over a change does not take over its actor.
    EXPECT_FALSE(document.actor() == genesis->actor());
}

// A whole saved document is given to applyEncodedChangesWithPatches() and not to load(). The
// reader thus keeps its own actor and learns the content as patches.
TEST_F(AutomergeDocumentTest, LoadingASnapshotIntoAnEmptyDocumentReportsItsWholeContent)
{
    AutomergeDocument writer = newDocument();
    auto list = writer.putObject(root, QStringLiteral("elements"), AutomergeObjectType::List);
    ASSERT_TRUE(succeeded(writer.insert(*list, 0, QStringLiteral("one"))));
    ASSERT_TRUE(succeeded(writer.put(root, QStringLiteral("title"), QStringLiteral("T"))));
    ASSERT_TRUE(succeeded(writer.commit()));
    AutomergeDocument reader = newDocument(actorId(QStringLiteral("abcd")));

    auto patches = reader.applyEncodedChangesWithPatches(*writer.save());

    ASSERT_TRUE(succeeded(patches));
    EXPECT_EQ(patches->size(), 3); // put "elements", insert "one", put "title"
    EXPECT_TRUE(*reader.heads() == *writer.heads());
    EXPECT_EQ(reader.actor(), actorId(QStringLiteral("abcd")));
}

// Separates bad arguments that the layer turns away itself from those that the library rejects.
TEST_F(AutomergeDocumentTest, RefusalsAreTypedErrors)
{
    AutomergeDocument document = newDocument();
    // Opens with the same four bytes as the chunk written by hand above, so it looks like a chunk
    // at first and fails on what follows.
    const QByteArray garbage("\x85\x6f\x4a\x83not a chunk", 15);

    EXPECT_TRUE(failedWith(AutomergeDocument::load(host, garbage), AutomergeError::Kind::Library));
    EXPECT_TRUE(failedWith(document.applyEncodedChanges(garbage), AutomergeError::Kind::Library));
    // The id is well formed, but no object in this document has it.
    EXPECT_TRUE(failedWith(document.get(*AutomergeObjectId::fromText(QStringLiteral("5@ff")), QStringLiteral("k")),
                           AutomergeError::Kind::Library));
    EXPECT_TRUE(failedWith(document.putObject(root, QStringLiteral("t"), AutomergeObjectType::Table),
                           AutomergeError::Kind::InvalidArgument));
    auto text = document.putObject(root, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(succeeded(text));
    // A negative position or count is refused as an argument. Position 5 in an empty text passes
    // that check and is turned down by the library, hence the different kind below.
    EXPECT_TRUE(failedWith(document.splice(*text, -1, 0, QStringLiteral("x")), AutomergeError::Kind::InvalidArgument));
    EXPECT_TRUE(failedWith(document.splice(*text, 0, -1, QString()), AutomergeError::Kind::InvalidArgument));
    EXPECT_TRUE(failedWith(document.splice(*text, 5, 0, QStringLiteral("x")), AutomergeError::Kind::Library));
}

// Moving hands the content over to the new object. The old one can still be called, but answers
// with an error and does not act as an empty document.
TEST_F(AutomergeDocumentTest, AMovedDocumentRefusesWork)
{
    AutomergeDocument document = newDocument();
    AutomergeDocument taken = std::move(document);

    EXPECT_TRUE(failedWith(document.heads(), AutomergeError::Kind::InvalidArgument)); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(succeeded(taken.heads()));
}

} // namespace
