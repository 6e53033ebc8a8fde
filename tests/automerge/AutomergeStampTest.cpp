/*
 * Walks one document through an edit, reads, a commit, a save and a rollback, taking its stamp
 * between them, and compares the stamps once all the steps are done.
 */
#include "AutomergeTestSupport.h"

#include <gtest/gtest.h>

namespace {

class AutomergeStamp : public AutomergeFixture {};

TEST_F(AutomergeStamp, ChangesWithTheContentOnlyAndNamesOneDocument)
{
    AutomergeDocument doc = newDocument();
    AutomergeDocument other = newDocument();
    const quint64 made = doc.stamp();
    const auto text = *doc.putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text);
    const quint64 written = doc.stamp();
    // Taken before the commit, so it counts putObject alone.
    const auto pendingBefore = doc.pendingOperations();
    ASSERT_TRUE(doc.text(text).has_value());
    ASSERT_TRUE(doc.commit().has_value());
    ASSERT_TRUE(doc.heads().has_value());
    ASSERT_TRUE(doc.saveUncompressed().has_value());
    const quint64 read = doc.stamp();
    const auto pendingAfter = doc.pendingOperations();
    // The rollback undoes this splice before the next stamp is taken: the text is as it was, yet
    // the stamp must differ.
    ASSERT_TRUE(doc.splice(text, 0, 0, QStringLiteral("a")).has_value());
    ASSERT_TRUE(doc.rollback().has_value());
    const quint64 rolledBack = doc.stamp();
    AutomergeDocument moved = std::move(doc);

    EXPECT_NE(made, other.stamp());
    EXPECT_NE(written, made);
    EXPECT_EQ(read, written); // reads, a commit and a save leave the content as it was
    EXPECT_NE(rolledBack, read);
    EXPECT_EQ(moved.stamp(), rolledBack);
    EXPECT_EQ(pendingBefore, 1);
    EXPECT_EQ(pendingAfter, 0);
}

} // namespace
