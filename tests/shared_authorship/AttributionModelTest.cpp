/*
 * Turns authorship answers, which carry user ids, into the names, scenes and share totals a panel
 * shows, and checks when the model asks for them. The naming helpers are tried first on their own
 * with a five-line script. The fixture then puts a model between TestPresence, which supplies the
 * members, and TestSource, which gives prepared answers and records what was asked. Answers may
 * come during refresh() or later, so the tests create their signal spies before refreshing and
 * then wait on them.
 */
#include "AuthorshipTestSupport.h"

#include "model/ScreenplayElement.h"
#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship/NativeAttributionNames.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The text comes before the type here, the reverse of ScreenplayElement's constructor, which lets
// the type default to an action line.
ScreenplayElement element(qint64 id, const QString& text, const QString& type = QStringLiteral("action"))
{
    return ScreenplayElement(id, type, text);
}

const QList<ScreenplayElement> script{
    element(1, u"Before any scene"_qs), element(2, u"INT. HALL - DAY"_qs, u"scene"_qs),
    element(3, u"Ann waits."_qs),       element(4, u"EXT. YARD - NIGHT"_qs, u"scene"_qs),
    element(5, u"Ben runs."_qs),
};

QStringList names(const QList<NativeAuthorView>& views)
{
    QStringList out;
    for (const auto& v : views)
        out.append(v.name);
    return out;
}

class AttributionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The third member's name is only blanks, so he is expected to show as "ben.k", the part
        // of his email before the at sign.
        presence.publish({joined(u"ann"_qs, u"Ann"_qs), joined(u"me"_qs, u"Mia"_qs),
                          joined(u"ben"_qs, u"  "_qs, u"ben.k@example.com"_qs)});
        source = std::make_shared<TestSource>();
        model = std::make_unique<NativeAttributionModel>(presence, source);
    }

    // The model is built on presence and is declared after it, so it is destroyed first.
    TestPresence presence;
    std::shared_ptr<TestSource> source;
    std::unique_ptr<NativeAttributionModel> model;
};

TEST(AttributionNames, NamesJoinWithCommasAndAFinalAnd)
{
    // No names give an empty string, and a comma appears only from three names on, with none
    // before the final "and".
    EXPECT_EQ(NativeAttributionNames::joinNames({}), QString());
    EXPECT_EQ(NativeAttributionNames::joinNames({u"Ben"_qs}), u"Ben"_qs);
    EXPECT_EQ(NativeAttributionNames::joinNames({u"Ann"_qs, u"you"_qs}), u"Ann and you"_qs);
    EXPECT_EQ(NativeAttributionNames::joinNames({u"Ann"_qs, u"Ben"_qs, u"you"_qs}), u"Ann, Ben and you"_qs);
}

TEST(AttributionNames, AScenesLinesRunFromItsHeadingToTheNext)
{
    // Any line of a scene gives the whole scene, heading included. Lines before the first heading
    // form a group of their own, and an id that is not in the script gives an empty list.
    EXPECT_EQ(NativeAttributionNames::sceneLines(script, 1), (QList<qint64>{1}));
    EXPECT_EQ(NativeAttributionNames::sceneLines(script, 2), (QList<qint64>{2, 3}));
    EXPECT_EQ(NativeAttributionNames::sceneLines(script, 3), (QList<qint64>{2, 3}));
    EXPECT_EQ(NativeAttributionNames::sceneLines(script, 5), (QList<qint64>{4, 5}));
    EXPECT_TRUE(NativeAttributionNames::sceneLines(script, 99).isEmpty());
}

TEST(AttributionNames, FormerMembersShowAsOneGreyEntryAndTheWriterComesFirst)
{
    const QList<NativeSharedMember> members{joined(u"ann"_qs, u"Ann"_qs), joined(u"me"_qs, u"Mia"_qs)};
    const auto view = [&](const std::optional<QString>& user) {
        return NativeAttributionNames::view(user, members, u"me"_qs, false);
    };
    // A missing user id and an id that matches no member are different cases: the first is
    // "Unknown", the second is a former member.
    EXPECT_EQ(view(std::nullopt).name, u"Unknown"_qs);
    EXPECT_EQ(view(std::nullopt).color, QColor(0x8a, 0x8a, 0x85));
    EXPECT_EQ(view(u"gone"_qs).name, u"Someone no longer on this script"_qs);
    EXPECT_TRUE(view(u"gone"_qs).former);
    EXPECT_TRUE(view(u"me"_qs).you);
    EXPECT_EQ(NativeAttributionNames::view(u"ann"_qs, members, u"me"_qs, true).color, QColor(0xf8, 0x75, 0x80));

    // Five views become three entries: the writer moves to the front, the repeated Ann is kept
    // once, and the two former members merge into one counted entry at the end.
    const auto list = NativeAttributionNames::authorList(
        {view(u"ann"_qs), view(u"gone"_qs), view(u"me"_qs), view(u"left"_qs), view(u"ann"_qs)});
    EXPECT_EQ(names(list), (QStringList{u"Mia"_qs, u"Ann"_qs, u"2 people no longer on this script"_qs}));

    // Units are summed per entry before sorting. The two former members give 4 + 4 = 8 and so pass
    // Ann's 5, though neither does alone; the unknown shares give 2 + 3 = 5.
    const auto shares = NativeAttributionNames::shareList({{view(u"ann"_qs), 5},
                                                           {view(u"gone"_qs), 4},
                                                           {view(u"left"_qs), 4},
                                                           {view(std::nullopt), 2},
                                                           {view(std::nullopt), 3}});
    ASSERT_EQ(shares.size(), 3);
    EXPECT_EQ(shares[0].author.name, u"2 people no longer on this script"_qs);
    EXPECT_EQ(shares[0].units, 8);
    EXPECT_EQ(shares[1].author.name, u"Ann"_qs);
    // Ann and the unknown author tie at 5, and Ann, who came first in the input, stays ahead.
    EXPECT_EQ(shares[2], (NativeAuthorShareView{view(std::nullopt), 5}));
}

TEST_F(AttributionModelTest, NothingIsAskedWhileThePanelIsClosed)
{
    QSignalSpy lines(model.get(), &NativeAttributionModel::lineChanged);
    model->refresh(3, script, false);
    // Lets anything that refresh() may have queued run before the counters are read as zero.
    QCoreApplication::processEvents();
    EXPECT_TRUE(source->askedLines.isEmpty());
    EXPECT_EQ(source->askedChanges, 0);
    EXPECT_EQ(lines.count(), 0);
}

TEST_F(AttributionModelTest, TheSelectedLineAndSceneAreNamedAndTheWriterLeadsTheLine)
{
    source->line = {u"ann"_qs, u"ben"_qs, u"me"_qs};
    // The shares are deliberately uneven and list the writer second, so her leading the scene has
    // to come from 199 against 1.
    source->shares = {{u"ann"_qs, 1}, {u"me"_qs, 199}};
    // A first opening counts as a finished read without a list: changesRead() becomes true while
    // changes() stays empty.
    source->since = {NativeChangesSince{NativeChangesSince::FirstOpening{}}};
    model->setPanelOpen(true);
    QSignalSpy read(model.get(), &NativeAttributionModel::changesReadChanged);
    model->refresh(3, script, false);
    // The signal may already have come during refresh(), and waiting for a second one would then
    // time out, so the count is looked at first.
    ASSERT_TRUE(read.count() == 1 || read.wait(2000));

    EXPECT_EQ(source->askedLines, (QList<qint64>{3}));
    EXPECT_EQ(source->askedShares, (QList<QList<qint64>>{{2, 3}}));
    // Only the writer is moved to the front; Ann and Ben keep the order in which the source gave
    // them.
    EXPECT_EQ(names(model->line()), (QStringList{u"Mia"_qs, u"Ann"_qs, u"ben.k"_qs}));
    ASSERT_EQ(model->scene().size(), 2);
    EXPECT_EQ(model->scene()[0].author.name, u"Mia"_qs); // by amount, not moved for being the writer
    EXPECT_TRUE(model->changesRead());
    EXPECT_FALSE(model->changes().has_value());

    // Once read, the changes are not asked again: they would be asked before the answers are named.
    QSignalSpy named(model.get(), &NativeAttributionModel::lineChanged);
    // Without a selected line there is no scene either, so both earlier answers have to be
    // cleared.
    model->refresh(std::nullopt, script, false);
    ASSERT_TRUE(named.count() == 1 || named.wait(5000));
    EXPECT_EQ(source->askedChanges, 1);
    EXPECT_TRUE(model->line().isEmpty());
    EXPECT_TRUE(model->scene().isEmpty());
}

TEST_F(AttributionModelTest, NotYetIsAskedAgainUntilTheListComes)
{
    // Three scenes for three cases: text before the first heading, a scene with one deleted line
    // (9), and a scene of which neither the heading (77) nor the line (78) is left in the script.
    const QList<NativeSceneChange> found{
        {std::nullopt, {u"ben"_qs}, {1}}, {4, {u"ann"_qs, std::nullopt}, {9, 5}}, {77, {u"gone"_qs}, {78}}};
    // One entry is used up per ask. A default-made one means "not yet", so the list comes with the
    // third ask, after two retry pauses.
    source->since = {NativeChangesSince{}, NativeChangesSince{}, NativeChangesSince{found}};
    model->setPanelOpen(true);
    QSignalSpy read(model.get(), &NativeAttributionModel::changesReadChanged);
    QElapsedTimer clock;
    clock.start();
    model->refresh(std::nullopt, script, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->changesRead());
    EXPECT_FALSE(model->changes().has_value());
    ASSERT_TRUE(read.wait(3000));
    // Two pauses have to pass between three asks; the 20 ms of slack allows for timers that fire
    // slightly early.
    EXPECT_GE(clock.elapsed(), 2 * NativeAttributionModel::retryMilliseconds - 20);
    EXPECT_EQ(source->askedChanges, 3);

    ASSERT_TRUE(model->changes().has_value());
    const auto& scenes = *model->changes();
    ASSERT_EQ(scenes.size(), 3);
    EXPECT_EQ(scenes[0].id(), u"start"_qs);
    EXPECT_FALSE(scenes[0].heading.has_value());
    EXPECT_EQ(scenes[0].firstElementId, 1);
    EXPECT_EQ(scenes[1].heading, u"EXT. YARD - NIGHT"_qs);
    EXPECT_EQ(scenes[1].firstElementId, 5); // 9 is no longer in the script
    EXPECT_EQ(names(scenes[1].authors), (QStringList{u"Ann"_qs, u"Unknown"_qs}));
    EXPECT_FALSE(scenes[2].heading.has_value());
    // No listed line is left in the script, so the scene's own id stands in as the first element.
    EXPECT_EQ(scenes[2].firstElementId, 77);
    EXPECT_EQ(names(scenes[2].authors), (QStringList{u"Someone no longer on this script"_qs}));
}

TEST_F(AttributionModelTest, ANewerRefreshReplacesTheOlderAndClosingStopsTheRetries)
{
    source->line = {u"ann"_qs};
    model->setPanelOpen(true);
    QSignalSpy named(model.get(), &NativeAttributionModel::lineChanged);
    model->refresh(3, script, false);
    // The prepared answer changes between the two refreshes, so the final name tells which of them
    // won.
    source->line = {u"ben"_qs};
    // Counted before the second refresh, so a signal from the first is not taken for the second's
    // answer.
    const qsizetype older = named.count();
    model->refresh(5, script, false);
    // The newer refresh's answer is named after anything the older one named.
    ASSERT_TRUE(named.count() > older || named.wait(5000));
    EXPECT_EQ(names(model->line()), (QStringList{u"ben.k"_qs}));

    // The changes were not there yet, so a retry is armed for the last refresh. A timer of the retry's
    // length started after it fires after it: by then the retry has come and, the panel closed, asked nothing.
    model->setPanelOpen(false);
    const int asked = source->askedChanges;
    // The timer is tied to this object, so if the test ends early the callback that writes to the
    // local flag is dropped with it.
    QObject context;
    bool retryDue = false;
    QTimer::singleShot(NativeAttributionModel::retryMilliseconds, &context, [&] { retryDue = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return retryDue; }, 10'000));
    EXPECT_EQ(source->askedChanges, asked);
}

TEST_F(AttributionModelTest, AMemberChangeRenamesWithoutAskingTheEngine)
{
    source->line = {u"ben"_qs};
    model->setPanelOpen(true);
    QSignalSpy named(model.get(), &NativeAttributionModel::lineChanged);
    model->refresh(5, script, false);
    ASSERT_TRUE(named.count() == 1 || named.wait(5000));
    const int asked = source->askedLines.size();
    QSignalSpy versions(model.get(), &NativeAttributionModel::membersVersionChanged);

    // Publishing an equal member list is no change, so the version stays at 0.
    presence.publish(presence.members());
    EXPECT_EQ(model->membersVersion(), 0);
    presence.publish({joined(u"ann"_qs, u"Ann"_qs), joined(u"me"_qs, u"Mia"_qs)});
    EXPECT_EQ(model->membersVersion(), 1);
    EXPECT_EQ(versions.count(), 1);
    // The model still has the user id from the earlier answer and names it anew against the
    // current members. Ben is no longer among them, so he becomes a former member with no new
    // question to the source.
    EXPECT_EQ(names(model->line()), (QStringList{u"Someone no longer on this script"_qs}));
    EXPECT_EQ(source->askedLines.size(), asked);
}

} // namespace
