#include "../SharedModelTestSupport.h"

#include "shared/authorship/NativeCollisions.h"
#include "shared/authorship/NativeHistoryWalk.h"
#include "shared/model/SharedAutomergeChunks.h"

#include <QSet>

#include <map>

namespace {

using Changes = NativeHistoryWalk::Changes;

// The changes after `heads` as the package encodes them (it reads the whole history to do so): what
// the walk must give.
Changes encodedOutside(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    return take(SharedAutomerge::changes(take(doc.encodeChangesSince(heads))));
}

// The heads of what both histories hold, from the encoded changes after each: the shared changes no
// other shared change depends on.
AutomergeHeads sharedHeads(AutomergeDocument& doc, const AutomergeHeads& a, const AutomergeHeads& b)
{
    const Changes afterA = encodedOutside(doc, a);
    const Changes afterB = encodedOutside(doc, b);
    QSet<AutomergeChangeHash> shared;
    for (const auto& hash : take(doc.history())) {
        if (!afterA.contains(hash) && !afterB.contains(hash))
            shared.insert(hash);
    }
    QSet<AutomergeChangeHash> below;
    for (const auto& hash : shared) {
        const auto change = take(doc.change(hash));
        for (const auto& dep : change->dependencies)
            below.insert(dep);
    }
    return AutomergeHeads((shared - below).values());
}

struct HistoryCase {
    const char* name;
    // Each step: "a" is one change by writer a in its copy, "a<b" writer a taking in b's copy. Writer
    // a takes in every other copy at the end.
    QStringList steps;
};

class HistoryWalkTest : public SharedModelFixture, public ::testing::WithParamInterface<HistoryCase> {
protected:
    // Writer a's copy after the steps, and every set of heads a copy had on the way.
    std::pair<AutomergeDocument, QList<AutomergeHeads>> play(const QStringList& steps)
    {
        std::map<char16_t, AutomergeDocument> copies;
        const auto copy = [&](QChar who) -> AutomergeDocument& {
            auto found = copies.find(who.unicode());
            if (found == copies.end())
                found =
                    copies.emplace(who.unicode(), take(AutomergeDocument::create(host, actor(who.toLatin1())))).first;
            return found->second;
        };
        QList<AutomergeHeads> seen;
        qint64 made = 0;
        const auto step = [&](const QString& what) {
            AutomergeDocument& doc = copy(what.at(0));
            if (what.size() == 3) {
                EXPECT_TRUE(doc.merge(copy(what.at(2))).has_value());
            } else {
                EXPECT_TRUE(
                    doc.put(AutomergeObjectId::root(), QStringLiteral("k%1").arg(made % 3), AutomergeScalar(made))
                        .has_value());
                ++made;
                EXPECT_TRUE(doc.commit().has_value());
            }
            seen.append(take(doc.heads()));
        };
        for (const QString& what : steps)
            step(what);
        copy(u'a');
        QList<char16_t> writers;
        for (const auto& [who, doc] : copies)
            writers.append(who);
        for (const char16_t who : writers) {
            if (who != u'a')
                step(QStringLiteral("a<") + QChar(who));
        }
        return {std::move(copies.at(u'a')), seen};
    }
};

TEST_P(HistoryWalkTest, OutsideAndCommonHistoryAgreeWithTheEncodedChanges)
{
    auto [doc, seen] = play(GetParam().steps);
    const QList<AutomergeChangeHash> history = take(doc.history());
    QList<AutomergeHeads> asked{AutomergeHeads(), take(doc.heads())};
    asked += seen;
    for (const auto& hash : history)
        asked.append(AutomergeHeads{hash});
    for (qsizetype i = 0; i < history.size(); ++i) {
        for (qsizetype j = i + 1; j < history.size(); ++j)
            asked.append(AutomergeHeads{history[i], history[j]});
    }

    NativeHistoryWalk walk(doc);
    for (const auto& heads : asked) {
        const Changes expected = encodedOutside(doc, heads);
        EXPECT_EQ(take(walk.outside(heads)), expected) << heads.size() << " heads";
        // A fresh walk reads the metadata anew: no answer leans on what an earlier question read.
        EXPECT_EQ(take(NativeHistoryWalk(doc).outside(heads)), expected);
    }
    QList<AutomergeHeads> pairs = seen;
    for (const auto& hash : history)
        pairs.append(AutomergeHeads{hash});
    for (const auto& a : pairs) {
        for (const auto& b : pairs)
            EXPECT_EQ(take(NativeCollisions::commonHistory(doc, a, b)), sharedHeads(doc, a, b));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Histories, HistoryWalkTest,
    ::testing::Values(
        HistoryCase{"OneWriterInALine", {"a", "a", "a", "a"}},
        HistoryCase{"TwoRootsMerged", {"a", "b", "a", "b", "a<b", "a"}},
        HistoryCase{"ConcurrentBranches", {"a", "b<a", "a", "a", "b", "b", "b", "a<b", "a"}},
        HistoryCase{"MergesBackAndForth", {"a", "b<a", "a", "b", "a<b", "b<a", "a", "b", "b", "a<b", "b"}},
        HistoryCase{"ThreeWritersCrossing",
                    {"a", "b<a", "c<a", "a", "b", "c", "a<b", "b<a", "a<c", "c<b", "b", "c", "c", "a", "b<c"}},
        HistoryCase{"LongLineThenABranch", {"a", "a", "a", "a", "a", "a", "a", "a", "b<a", "b", "a", "a", "b"}}),
    [](const ::testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.name); });

TEST_F(SharedModelFixture, HistoryWalkRefusesHeadsTheDocumentDoesNotHold)
{
    AutomergeDocument doc = take(AutomergeDocument::create(host, actor('a')));
    ASSERT_TRUE(doc.put(AutomergeObjectId::root(), u"k"_qs, AutomergeScalar(qint64(1))).has_value());
    ASSERT_TRUE(doc.commit().has_value());
    const auto stranger = *AutomergeChangeHash::fromHex(QString(64, u'7'));
    const auto walked = NativeHistoryWalk(doc).outside(AutomergeHeads{stranger});
    ASSERT_FALSE(walked.has_value());
    EXPECT_EQ(
        sharedModelErrorText(walked.error()),
        sharedModelErrorText(SharedModelError(SharedAutomergeError::of(SharedAutomergeError::Kind::unknownHeads))));
}

} // namespace
