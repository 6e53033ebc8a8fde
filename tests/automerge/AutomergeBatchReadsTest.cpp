/*
 * Checks the reads that gather many values in one call (cursors, item fields, paths, reads ahead
 * and whole trees) by asking for the same data value by value or by comparing with known answers.
 * Each test builds its own document and fills it with edits, so the tests share no document state.
 * For trees, expectSameAsReads walks a tree node by node and repeats every step through the plain
 * reads of the same document. The last test turns this round and checks that reading a tree does
 * not disturb the patches a document reports.
 */
#include "AutomergeTestSupport.h"

#include <gtest/gtest.h>

namespace {

class AutomergeBatchReads : public AutomergeFixture {};

TEST_F(AutomergeBatchReads, CursorsOfARunArriveInOneCallAsEachWouldAlone)
{
    AutomergeDocument doc = newDocument();
    const auto text = *doc.putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text);
    // Positions count UTF-16 units, so this text is 4 long: a, b and the two halves of the emoji.
    // The cursors at 2 and 3 both fall on the emoji, which is where a count by characters would
    // differ.
    ASSERT_TRUE(doc.splice(text, 0, 0, QStringLiteral(u"ab😀")).has_value());
    ASSERT_TRUE(doc.commit().has_value());
    const auto all = doc.cursors(text, 0, 4);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 4);
    for (qint64 i = 0; i < 4; ++i)
        EXPECT_EQ(all->at(i), *doc.cursor(text, i)) << i;
    // A count of zero is a valid request with an empty answer, while a negative start is refused
    // as an error.
    EXPECT_TRUE(doc.cursors(text, 1, 0)->isEmpty());
    EXPECT_FALSE(doc.cursors(text, -1, 2).has_value());
}

TEST_F(AutomergeBatchReads, ItemFieldsReadTheKeysOfEveryMapOfAList)
{
    AutomergeDocument doc = newDocument();
    const auto list = *doc.putObject(AutomergeObjectId::root(), QStringLiteral("l"), AutomergeObjectType::List);
    const auto map = *doc.insertObject(list, 0, AutomergeObjectType::Map);
    ASSERT_TRUE(doc.put(map, QStringLiteral("id"), qint64(7)).has_value());
    const auto text = *doc.putObject(map, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(doc.insert(list, 1, QStringLiteral("not a map")).has_value());
    // The fields come back in the order asked for, not the order they were written: "id" was put
    // first but is asked for second, so it stands at index 1. No commit() comes before this read,
    // so it has to see edits still pending.
    const auto fields = doc.itemFields(list, {QStringLiteral("text"), QStringLiteral("id"), QStringLiteral("none")});
    ASSERT_TRUE(fields.has_value());
    ASSERT_EQ(fields->size(), 2);
    EXPECT_EQ(fields->at(0).item, AutomergeValue(AutomergeObject{AutomergeObjectType::Map, map}));
    ASSERT_TRUE(fields->at(0).fields.has_value());
    EXPECT_EQ(fields->at(0).fields->at(0), AutomergeValue(AutomergeObject{AutomergeObjectType::Text, text}));
    EXPECT_EQ(fields->at(0).fields->at(1), AutomergeValue(qint64(7)));
    // A missing key keeps its place as an empty value, so later indexes still match the keys asked
    // for. An item that is no map has no list of fields at all, which is how the two cases are
    // told apart.
    EXPECT_FALSE(fields->at(0).fields->at(2).has_value());
    EXPECT_EQ(fields->at(1).item, AutomergeValue(QStringLiteral("not a map")));
    EXPECT_FALSE(fields->at(1).fields.has_value());
}

// An object's path follows the items before it; one whose line was removed has none; one the document
// never held is refused.
TEST_F(AutomergeBatchReads, APathLeadsFromTheRootToWhereTheObjectStandsNow)
{
    AutomergeDocument doc = newDocument();
    const auto list = *doc.putObject(AutomergeObjectId::root(), QStringLiteral("l"), AutomergeObjectType::List);
    const auto first = *doc.insertObject(list, 0, AutomergeObjectType::Map);
    const auto text = *doc.putObject(first, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(doc.commit().has_value());
    // Map keys appear in a path as strings and list positions as qint64, so the 0 here is the
    // index of the map in the list.
    EXPECT_EQ(*doc.pathTo(text), (QList<AutomergeProp>{QStringLiteral("l"), qint64(0), QStringLiteral("text")}));
    ASSERT_TRUE(doc.insertObject(list, 0, AutomergeObjectType::Map).has_value());
    EXPECT_EQ(*doc.pathTo(text), (QList<AutomergeProp>{QStringLiteral("l"), qint64(1), QStringLiteral("text")}));
    // The root's path is an empty list, which is a different answer from the nullopt of an object
    // that no longer stands anywhere.
    EXPECT_EQ(*doc.pathTo(AutomergeObjectId::root()), QList<AutomergeProp>());
    // After the insertion above, index 1 is the map holding the text. Only that map is removed;
    // the text loses its path because its container is gone. The call itself still succeeds, with
    // an empty optional inside, unlike the error for an unknown id.
    ASSERT_TRUE(doc.remove(list, qint64(1)).has_value());
    EXPECT_EQ(*doc.pathTo(text), std::nullopt);
    const auto stranger = doc.pathTo(*AutomergeObjectId::fromText(QStringLiteral("99@aabb")));
    ASSERT_FALSE(stranger.has_value());
    EXPECT_EQ(stranger.error().kind, AutomergeError::Kind::Library);
}

TEST_F(AutomergeBatchReads, ReadsAheadFromEachPathsOwnObjectAndKeepsWhatTheyRead)
{
    AutomergeDocument doc = newDocument();
    const auto list = *doc.putObject(AutomergeObjectId::root(), QStringLiteral("l"), AutomergeObjectType::List);
    QList<AutomergeObjectId> maps;
    QList<AutomergeObjectId> texts;
    for (qint64 i = 0; i < 3; ++i) {
        maps.append(*doc.insertObject(list, i, AutomergeObjectType::Map));
        texts.append(*doc.putObject(maps.last(), QStringLiteral("text"), AutomergeObjectType::Text));
        ASSERT_TRUE(doc.splice(texts.last(), 0, 0, QStringLiteral(u"line %1 😀").arg(i)).has_value());
    }
    ASSERT_TRUE(doc.commit().has_value());
    // The twin is loaded from the saved bytes, so the ids taken from doc name the same objects in
    // it. It never reads ahead, which makes its answers the plain ones to compare with.
    AutomergeDocument twin = *AutomergeDocument::load(host, *doc.save());

    // Paths from maps 2 and 0, one to a key that is missing; the reads after answer as a twin with nothing kept.
    doc.readAhead(QList<AutomergeObjectId>{maps[2], maps[0], maps[1]},
                  {{QStringLiteral("text")}, {QStringLiteral("text")}, {QStringLiteral("none")}}, true);
    // All three maps are compared, including maps[1], whose "text" was not among the paths read
    // ahead, so kept and ordinary reads must agree alike.
    for (qint64 i = 0; i < 3; ++i) {
        EXPECT_EQ(*doc.get(maps[i], QStringLiteral("text")), *twin.get(maps[i], QStringLiteral("text"))) << i;
        EXPECT_EQ(*doc.text(texts[i]), *twin.text(texts[i])) << i;
    }
    EXPECT_EQ(*doc.get(maps[1], QStringLiteral("none")), std::nullopt);

    // A change drops what was kept; a count of origins that is not the count of paths reads nothing.
    doc.readAhead(QList<AutomergeObjectId>{maps[0], maps[1]}, {{QStringLiteral("text")}}, true);
    ASSERT_TRUE(doc.splice(texts[0], 0, 0, QStringLiteral("x")).has_value());
    ASSERT_TRUE(doc.commit().has_value());
    EXPECT_EQ(*doc.text(texts[0]), QStringLiteral(u"xline 0 😀"));
    // The mismatch the other way round: one origin with two paths. texts[1] was not edited, so the
    // twin still holds its right content.
    doc.readAhead(QList<AutomergeObjectId>{maps[0]}, {{QStringLiteral("text")}, {QStringLiteral("text")}}, true);
    EXPECT_EQ(*doc.text(texts[1]), *twin.text(texts[1]));
}

// Every node of a tree against what the value-by-value reads give for the same place: the value itself
// (a text's id is not part of the tree), a map's keys and a list's items, a text's content.
void expectSameAsReads(const AutomergeDocument& doc, const AutomergeTree& node, const AutomergeValue& read,
                       const std::string& where)
{
    // The value from the plain read decides which comparison applies; anything that is not an
    // object is a scalar and ends the descent here.
    const AutomergeObject* object = std::get_if<AutomergeObject>(&read);
    if (!object) {
        EXPECT_EQ(node.value, read) << where;
        return;
    }
    // A failed ASSERT returns from this call only, so the caller goes on with the node's siblings.
    // The place in the message, such as "/l/0/text", tells which node differed.
    ASSERT_TRUE(node.object()) << where;
    EXPECT_EQ(node.object()->type, object->type) << where;
    if (object->type == AutomergeObjectType::Text) {
        EXPECT_TRUE(node.object()->id.isNull()) << where;
        EXPECT_EQ(node.text, *doc.text(object->id)) << where;
        return;
    }
    EXPECT_EQ(node.object()->id, object->id) << where;
    if (object->type == AutomergeObjectType::List) {
        const auto items = *doc.values(object->id);
        // The sizes must match before the loop, since it indexes node.items by the count of the
        // plain read.
        ASSERT_EQ(node.items.size(), items.size()) << where;
        for (qsizetype i = 0; i < items.size(); ++i)
            expectSameAsReads(doc, node.items[i], items[i], where + "/" + std::to_string(i));
        return;
    }
    const auto readEntries = doc.entries(object->id);
    ASSERT_TRUE(succeeded(readEntries)) << where;
    const auto& entries = *readEntries;
    ASSERT_EQ(node.entries.size(), entries.size()) << where;
    qsizetype i = 0;
    // The tree's entries are taken by index beside the iterator of the plain read, so the order of
    // the keys is checked as well as their values.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it, ++i) {
        EXPECT_EQ(node.entries[i].first, it.key()) << where;
        expectSameAsReads(doc, node.entries[i].second, it.value(), where + "/" + it.key().toStdString());
    }
}

TEST_F(AutomergeBatchReads, ATreeReadsEveryValueUnderAnObjectAsTheReadsOneByOneDo)
{
    AutomergeDocument doc = newDocument();
    const auto root = AutomergeObjectId::root();
    const auto list = *doc.putObject(root, QStringLiteral("l"), AutomergeObjectType::List);
    const auto map = *doc.insertObject(list, 0, AutomergeObjectType::Map);
    // Keys an object's properties would reorder or swallow: digits sort before letters there, and
    // "__proto__" would become the prototype.
    const QList<std::pair<QString, AutomergeScalar>> scalars = {
        {QStringLiteral("10"), qint64(-3)},
        {QStringLiteral("9"), quint64(18'000'000'000'000'000'000ull)},
        {QStringLiteral("__proto__"), QStringLiteral("not a prototype")},
        {QStringLiteral("big"), qint64(9'007'199'254'740'993)},
        {QStringLiteral("bytes"), QByteArray("\x00\xff", 2)},
        {QStringLiteral("counter"), AutomergeCounter{5}},
        {QStringLiteral("f64"), 1.5},
        {QStringLiteral("false"), false},
        {QStringLiteral("null"), nullptr},
        {QStringLiteral("str"), QStringLiteral(u"caf\u00e9 \U0001F600")},
        {QStringLiteral("time"), AutomergeTimestamp{1'700'000'000'123}},
        {QStringLiteral("whole f64"), 2.0},
    };
    // Several values would change if they passed through a double or a signed integer:
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, and 18000000000000000000 is beyond
    // the range of qint64. 2.0 has to stay a floating-point value although it is whole.
    for (const auto& [key, value] : scalars)
        ASSERT_TRUE(doc.put(map, key, value).has_value()) << key.toStdString();
    const auto text = *doc.putObject(map, QStringLiteral("text"), AutomergeObjectType::Text);
    ASSERT_TRUE(doc.splice(text, 0, 0, QStringLiteral(u"line \U0001F600")).has_value());
    const auto inner = *doc.putObject(map, QStringLiteral("inner"), AutomergeObjectType::Map);
    ASSERT_TRUE(doc.put(inner, QStringLiteral("k"), QStringLiteral("v")).has_value());
    ASSERT_TRUE(succeeded(doc.putObject(inner, QStringLiteral("__proto__"), AutomergeObjectType::Text)));
    ASSERT_TRUE(doc.insert(list, 1, QStringLiteral("not a map")).has_value());
    // An empty list and an empty text, so the walk also meets objects with nothing in them.
    ASSERT_TRUE(succeeded(doc.insertObject(list, 2, AutomergeObjectType::List)));
    ASSERT_TRUE(succeeded(doc.insertObject(list, 3, AutomergeObjectType::Text)));
    ASSERT_TRUE(doc.commit().has_value());

    const auto tree = doc.tree();
    ASSERT_TRUE(succeeded(tree));
    // The root has no parent to read it from, so its value is put together by hand to start the
    // walk.
    expectSameAsReads(doc, *tree, AutomergeObject{AutomergeObjectType::Map, root}, "");
    const AutomergeTree* line = tree->entry(u"l") ? &tree->entry(u"l")->items[0] : nullptr;
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->entry(u"__proto__"));
    EXPECT_EQ(line->entry(u"__proto__")->value, AutomergeValue(QStringLiteral("not a prototype")));
    const auto json = doc.toJson(inner);
    ASSERT_TRUE(succeeded(json));
    ASSERT_TRUE(json->is<JSONObject>());
    // The text under this key was never written to, so it becomes an empty string in the JSON; the
    // key itself must survive there too.
    EXPECT_EQ(json->as<JSONObject>()->value(QStringLiteral("__proto__")), JSONValue(QString()));

    // From an object inside, and at older heads.
    const auto heads = *doc.heads();
    const auto fromList = doc.tree(list);
    ASSERT_TRUE(succeeded(fromList));
    expectSameAsReads(doc, *fromList, AutomergeObject{AutomergeObjectType::List, list}, "l");
    const auto ofText = doc.tree(text);
    ASSERT_TRUE(succeeded(ofText));
    EXPECT_EQ(ofText->text, QStringLiteral(u"line \U0001F600"));
    // Replaces the 4 units of "line" with "row". The heads were taken before this edit, so a tree
    // read at them still gives the old text.
    ASSERT_TRUE(doc.splice(text, 0, 4, QStringLiteral("row")).has_value());
    ASSERT_TRUE(doc.commit().has_value());
    EXPECT_EQ(doc.tree(text, heads)->text, QStringLiteral(u"line \U0001F600"));
    EXPECT_EQ(doc.tree(text)->text, QStringLiteral(u"row \U0001F600"));
    EXPECT_TRUE(failedWith(doc.tree(*AutomergeObjectId::fromText(u"999@abcd")), AutomergeError::Kind::Library));
}

TEST_F(AutomergeBatchReads, ATreeLeavesStartedPatchesAndLaterPatchesAsTheyWere)
{
    AutomergeDocument doc = newDocument();
    const auto root = AutomergeObjectId::root();
    ASSERT_TRUE(doc.put(root, QStringLiteral("a"), QStringLiteral("x")).has_value());
    ASSERT_TRUE(doc.commit().has_value());

    // Patches started before a tree is read still give the edit made before it.
    ASSERT_TRUE(doc.startPatches().has_value());
    ASSERT_TRUE(doc.put(root, QStringLiteral("b"), QStringLiteral("y")).has_value());
    const auto during = doc.tree();
    ASSERT_TRUE(succeeded(during));
    ASSERT_TRUE(during->entry(u"b"));
    const auto patches = doc.patchesSinceStart();
    ASSERT_TRUE(succeeded(patches));
    // Exactly one patch: "a" was put before the start, and reading the tree neither used up the
    // patch for "b" nor added one.
    ASSERT_EQ(patches->size(), 1);
    EXPECT_EQ(patches->first().action, AutomergePatch::Action::Put);
    EXPECT_EQ(patches->first().prop, AutomergeProp(QStringLiteral("b")));
    EXPECT_EQ(patches->first().values, QList<AutomergeValue>{AutomergeValue(QStringLiteral("y"))});

    // After a tree, changes taken in give their patches with plain values.
    ASSERT_TRUE(succeeded(doc.tree()));
    AutomergeDocument other = *doc.fork();
    ASSERT_TRUE(other.put(root, QStringLiteral("c"), QStringLiteral("z")).has_value());
    ASSERT_TRUE(other.put(root, QStringLiteral("n"), qint64(4)).has_value());
    ASSERT_TRUE(other.commit().has_value());
    // The fork shares doc's history, so the changes since doc's heads are those the fork added:
    // "c" and "n", one patch each.
    const auto applied = doc.applyEncodedChangesWithPatches(*other.encodeChangesSince(*doc.heads()));
    ASSERT_TRUE(succeeded(applied));
    ASSERT_EQ(applied->size(), 2);
    EXPECT_EQ(applied->at(0).values, QList<AutomergeValue>{AutomergeValue(QStringLiteral("z"))});
    EXPECT_EQ(applied->at(1).values, QList<AutomergeValue>{AutomergeValue(qint64(4))});
    EXPECT_EQ(*doc.get(root, QStringLiteral("c")), AutomergeValue(QStringLiteral("z")));
}

} // namespace
