// The stored form of the histories, read back and refused.
#include "stats/WritingStatsHistory.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace format = WritingStatsHistoriesFormat;

namespace {

// Encodes a set of histories, decodes the bytes again and expects equal values, then feeds in
// damaged text and looks at what is refused. Decoding returns the histories it could read together
// with a flag, and the tests check the two side by side, because an empty result with the flag
// clear is a valid empty value and not a failure.
TEST(WritingStatsHistoryFormatTest, RoundTrips)
{
    WritingDocumentHistory h;
    h.goals.wordsPerDay = 500;
    h.lastWords = 12;
    h.lastPages = 2;
    h.lastRecordedAt = 789.25;
    h.samples = {{780.5, 10, 1, 12.5}, {789.25, 2, 1, 0}};
    const WritingHistories histories{{u"doc"_s, h}, {u"empty"_s, {}}};

    const QByteArray bytes = format::encode(histories);
    const auto decoded = format::decode(bytes);

    EXPECT_FALSE(decoded.hadUnreadable) << bytes.toStdString();
    EXPECT_EQ(decoded.histories, histories);
    // Unset goals and an unset time are left out of the text, while zero totals and an empty
    // sample list are still written.
    EXPECT_TRUE(bytes.contains(R"("empty":{"goals":{},"lastWords":0,"lastPages":0,"samples":[]})"))
        << bytes.toStdString();
}

TEST(WritingStatsHistoryFormatTest, ASampleWithoutActiveSecondsMakesItsHistoryUnreadable)
{
    const auto decoded = format::decode(
        R"({"a":{"goals":{"pagesPerDay":null},"lastWords":1,"lastPages":1,"samples":[{"date":1,"words":1,"pages":1}]}})");

    EXPECT_TRUE(decoded.hadUnreadable);
    EXPECT_TRUE(decoded.histories.isEmpty());
}

} // namespace

namespace {

constexpr auto good = R"({"goals":{},"lastWords":1,"lastPages":1,"samples":[]})";

// Three members give two histories: the second x replaces the first, so its lastWords of 7 is the
// one kept.
TEST(WritingStatsHistoryFormatTest, ReadsKeysWithBracesAndEscapesAndTheLastOfARepeatedKey)
{
    const QByteArray bytes = QByteArray(R"({"a}\"[,b":)") + good + R"(, "x" : )" + good
        + R"(,"x":{"goals":{},"lastWords":7,"lastPages":1,"samples":[]}})";

    const auto decoded = format::decode(bytes);

    EXPECT_FALSE(decoded.hadUnreadable);
    EXPECT_EQ(decoded.histories.size(), 2);
    EXPECT_TRUE(decoded.histories.contains(u"a}\"[,b"_s));
    EXPECT_EQ(decoded.histories.value(u"x"_s).lastWords, 7);
}

TEST(WritingStatsHistoryFormatTest, TextAfterTheObjectMakesTheWholeValueUnreadable)
{
    // The entry for a is complete in itself, yet the x after the closing brace discards it too.
    const QByteArray trailing = QByteArray(R"({"a":)") + good + "} x";
    const auto decoded = format::decode(trailing);

    EXPECT_TRUE(decoded.hadUnreadable);
    EXPECT_TRUE(decoded.histories.isEmpty());
    EXPECT_TRUE(format::decode("{}").histories.isEmpty());
    EXPECT_FALSE(format::decode("{}").hadUnreadable);
}

} // namespace
