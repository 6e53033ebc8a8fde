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

} // namespace
