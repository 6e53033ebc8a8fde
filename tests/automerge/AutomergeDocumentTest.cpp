#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHost.h"

#include <gtest/gtest.h>

namespace {

TEST(AutomergeDocumentTest, Smoke)
{
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host) << host.error().message.toStdString();
    auto doc = AutomergeDocument::create(*host);
    ASSERT_TRUE(doc) << doc.error().message.toStdString();
    auto text = doc->putObject(AutomergeObjectId::root(), QStringLiteral("title"), AutomergeObjectType::Text);
    ASSERT_TRUE(text) << text.error().message.toStdString();
    ASSERT_TRUE(doc->splice(*text, 0, 0, QStringLiteral("Act One")));
    auto hash = doc->commit(QStringLiteral("Title"), QDateTime::fromSecsSinceEpoch(1000));
    ASSERT_TRUE(hash && *hash) << hash.error().message.toStdString();
    auto saved = doc->save();
    ASSERT_TRUE(saved);
    auto loaded = AutomergeDocument::load(*host, *saved);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded->text(*text), QStringLiteral("Act One"));
    EXPECT_TRUE(*loaded->heads() == *doc->heads());
}

} // namespace
