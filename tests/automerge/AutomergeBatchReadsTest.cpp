#include "AutomergeTestSupport.h"

#include <gtest/gtest.h>

namespace {

class AutomergeBatchReads : public AutomergeFixture {};

TEST_F(AutomergeBatchReads, CursorsOfARunArriveInOneCallAsEachWouldAlone)
{
    AutomergeDocument doc = newDocument();
    const auto text = *doc.putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text);
    ASSERT_TRUE(doc.splice(text, 0, 0, QStringLiteral(u"ab😀")).has_value());
    ASSERT_TRUE(doc.commit().has_value());
    const auto all = doc.cursors(text, 0, 4);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 4);
    for (qint64 i = 0; i < 4; ++i)
        EXPECT_EQ(all->at(i), *doc.cursor(text, i)) << i;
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
    const auto fields = doc.itemFields(list, {QStringLiteral("text"), QStringLiteral("id"), QStringLiteral("none")});
    ASSERT_TRUE(fields.has_value());
    ASSERT_EQ(fields->size(), 2);
    EXPECT_EQ(fields->at(0).item, AutomergeValue(AutomergeObject{AutomergeObjectType::Map, map}));
    ASSERT_TRUE(fields->at(0).fields.has_value());
    EXPECT_EQ(fields->at(0).fields->at(0), AutomergeValue(AutomergeObject{AutomergeObjectType::Text, text}));
    EXPECT_EQ(fields->at(0).fields->at(1), AutomergeValue(qint64(7)));
    EXPECT_FALSE(fields->at(0).fields->at(2).has_value());
    EXPECT_EQ(fields->at(1).item, AutomergeValue(QStringLiteral("not a map")));
    EXPECT_FALSE(fields->at(1).fields.has_value());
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
    AutomergeDocument twin = *AutomergeDocument::load(host, *doc.save());

    // Paths from maps 2 and 0, one to a key that is missing; the reads after answer as a twin with nothing kept.
    doc.readAhead(QList<AutomergeObjectId>{maps[2], maps[0], maps[1]},
                  {{QStringLiteral("text")}, {QStringLiteral("text")}, {QStringLiteral("none")}}, true);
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
    doc.readAhead(QList<AutomergeObjectId>{maps[0]}, {{QStringLiteral("text")}, {QStringLiteral("text")}}, true);
    EXPECT_EQ(*doc.text(texts[1]), *twin.text(texts[1]));
}

} // namespace
