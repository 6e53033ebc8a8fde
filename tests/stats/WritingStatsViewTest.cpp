// The Writing Stats window as the writer sees it, offscreen, over a real store in a temporary folder.
#include "stats/WritingStatsView.h"

#include "stats/WritingStatsStore.h"

#include "support/ManualClock.h"
#include "support/TestPaths.h"

#include "platform/Defaults.h"
#include "platform/SerialExecutor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QGraphicsBlurEffect>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtCharts/QChartView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Opens the real window over a real store, works it through its buttons, fields and keys, and
// checks both what is visible and what was stored. The helpers find buttons and labels by their
// exact text, as a reader would, and skip those that are hidden. The window takes its totals from
// the fixture's numbers and its time from the manual clock, but its panels move in real time, so a
// test that depends on their final state has to wait for them with settle(). Tests that are not
// about the welcome mark it as seen before they open the window.
QPushButton* writingStatsViewButton(QWidget& root, const QString& title)
{
    for (QPushButton* b : root.findChildren<QPushButton*>())
        if (b->text() == title && b->isVisibleTo(&root))
            return b;
    return nullptr;
}

// A label hidden by itself or by a parent inside the window does not count. One that lies behind a
// panel does, as it is covered but not hidden.
bool writingStatsViewShows(QWidget& root, const QString& text)
{
    for (QLabel* l : root.findChildren<QLabel*>())
        if (l->text() == text && l->isVisibleTo(&root))
            return true;
    return false;
}

// Runs the event loop until the panels have come to rest.
void settle(WritingStatsView& view)
{
    // The limit ends the wait if a panel never comes to rest, so the test can fail instead of
    // hanging. This is real time; the manual clock plays no part in it.
    QDeadlineTimer deadline(5'000);
    while (view.isMoving() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The store is built on the defaults and the clock, and the defaults on the folder, so the members
// must stay in this order. Views use the store and the fixture's numbers by reference; tests hold
// them in local variables, which are destroyed before the fixture.
class WritingStatsViewTest : public testing::Test {
protected:
    QTemporaryDir dir;
    Defaults defaults{dir.filePath(u"defaults.ini"_s)};
    // The start depends on when the test runs, so no test here may expect a particular date or
    // hour.
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc().addSecs(-3600 * 5));
    WritingStatsStore store{defaults, u"quirewell.writingStats.histories"_s, clock, std::make_shared<SerialExecutor>()};
    qint64 words = 1200;
    qint64 pages = 6;
    int closed = 0;

    std::unique_ptr<WritingStatsView> open()
    {
        // The totals are read through functions, not handed over as numbers, so a test that needs
        // other values sets words or pages before it opens the window. The last function counts
        // how often the window asks to be closed.
        auto view = std::make_unique<WritingStatsView>(
            WritingStatsScript{[] { return u"script-1"_s; }, [this] { return words; }, [this] { return pages; }}, store,
            defaults, [this] { return clock->now(); }, [this] { ++closed; });
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    // Waits for the panels first, so that the picture does not catch them half way. The picture is
    // not compared with anything; the test only fails if it cannot be written.
    void save(QWidget& view, const QString& name)
    {
        if (auto* stats = qobject_cast<WritingStatsView*>(&view))
            settle(*stats);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.grab().save(QwTest::artifactDir() + u"/writing-stats-"_s + name + u".png"_s));
    }
};

TEST_F(WritingStatsViewTest, TheWelcomeShowsOnceAndReturnLeavesIt)
{
    auto view = open();
    ASSERT_TRUE(view->showsWelcome());
    EXPECT_TRUE(writingStatsViewShows(*view, u"Welcome to Writing Stats"_s));
    EXPECT_TRUE(writingStatsViewShows(
        *view, u"Your writing activity and insights appear here automatically and stay on this computer."_s));
    save(*view, u"welcome"_s);

    QTest::keyClick(view.get(), Qt::Key_Return);

    EXPECT_FALSE(view->showsWelcome());
    EXPECT_FALSE(writingStatsViewShows(*view, u"Welcome to Writing Stats"_s));
    // Return dismisses the welcome and must not reach the window as a request to close.
    EXPECT_EQ(closed, 0);
    view.reset();
    // A new window over the same defaults starts without the welcome, so having seen it is
    // remembered there and not in the window.
    EXPECT_FALSE(open()->showsWelcome());
}

TEST_F(WritingStatsViewTest, GoalsAreSetThroughTheEditorAndDrawnOnTheDayChart)
{
    defaults.setBool(u"quirewell.writingStats.onboardingSeen"_s, true);
    auto view = open();

    writingStatsViewButton(*view, u"Set Goals"_s)->click();
    ASSERT_TRUE(view->showsGoalEditor());
    // The fields are pages, words and minutes, from 0 to 2. "1,000" is not a valid goal, so the
    // words goal ends up unset, while " +45 " is read as 45. The bad field does not stop the
    // others from being saved.
    view->goalField(0)->setText(u"3"_s);
    view->goalField(1)->setText(u"1,000"_s);
    view->goalField(2)->setText(u" +45 "_s);
    save(*view, u"goal-editor"_s);
    writingStatsViewButton(*view, u"Save Goals"_s)->click();

    EXPECT_FALSE(view->showsGoalEditor());
    EXPECT_EQ(store.goals(u"script-1"_s), (WritingGoals{3, std::nullopt, 45}));
    EXPECT_TRUE(writingStatsViewShows(*view, u"Goal: 3 pages / day"_s));
    save(*view, u"day-goal"_s);
    view->setMetric(WritingStatsMetric::words);
    // The badge belongs to the chosen metric, and words has no goal, so nothing takes the place of
    // the pages badge.
    EXPECT_FALSE(writingStatsViewShows(*view, u"Goal: 3 pages / day"_s));
    view->setMetric(WritingStatsMetric::time);
    EXPECT_TRUE(writingStatsViewShows(*view, u"Goal: 45 minutes / day"_s));
    for (auto range : {WritingStatsRange::week, WritingStatsRange::month, WritingStatsRange::year}) {
        view->setRange(range);
        save(*view, u"range-"_s + rawValue(range));
    }
}

TEST_F(WritingStatsViewTest, AGoalAndATimeoutOfOneReadInTheSingular)
{
    defaults.setBool(u"quirewell.writingStats.onboardingSeen"_s, true);
    // The timeout is read from the defaults, so it has to be set before the window opens.
    defaults.setInt(QString::fromLatin1(WritingStatsView::timeoutKey), 1);
    pages = 1; // today's total, recorded as the view opens
    auto view = open();
    writingStatsViewButton(*view, u"Set Goals"_s)->click();
    ASSERT_TRUE(view->showsGoalEditor());
    view->goalField(0)->setText(u"1"_s);
    view->goalField(2)->setText(u"1"_s);
    writingStatsViewButton(*view, u"Save Goals"_s)->click();
    settle(*view);

    EXPECT_TRUE(writingStatsViewShows(*view, u"Goal: 1 page / day"_s));
    EXPECT_TRUE(writingStatsViewShows(*view, u"page"_s)) << "the unit after a total of 1";
    // The plural must not appear anywhere as a label of its own, which would mean that the unit
    // ignored the total of 1.
    EXPECT_FALSE(writingStatsViewShows(*view, u"pages"_s));
    auto* timeout = view->findChild<QSpinBox*>(u"sessionTimeout"_s);
    ASSERT_NE(timeout, nullptr);
    const struct {
        int minutes;
        QString text;
    } cases[] = {{1, u"1 minute"_s}, {2, u"2 minutes"_s}, {30, u"30 minutes"_s}, {1, u"1 minute"_s}};
    // The list returns to 1 after 30, so the text also has to change back from the plural to the
    // singular.
    for (const auto& test : cases) {
        timeout->setValue(test.minutes);
        EXPECT_EQ(timeout->text().toStdString(), test.text.toStdString());
    }
    save(*view, u"goal-one-page"_s);
    view->setMetric(WritingStatsMetric::time);
    EXPECT_TRUE(writingStatsViewShows(*view, u"Goal: 1 minute / day"_s));
}

// The texts the chart draws (its axes' labels), as the writer reads them.
QStringList chartTexts(QChartView& chart)
{
    QStringList texts;
    // Scene items are not QObjects in general, so the type is found with dynamic_cast. Hidden text
    // items are left out, as the reader does not see them.
    for (QGraphicsItem* item : chart.scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            texts.append(text->toPlainText());
    return texts;
}

TEST_F(WritingStatsViewTest, TheChartsLabelsAreWholeAndItsValuesRound)
{
    defaults.setBool(u"quirewell.writingStats.onboardingSeen"_s, true);
    store.record(u"script-1"_s, 1200, 6, clock->now(), 3);
    clock->advance(30);
    store.record(u"script-1"_s, 1217, 6, clock->now(), 3);
    auto view = open();
    // The window is kept small so that the labels have to fit in limited room, where they would be
    // the first thing to be cut.
    view->resize(640, 720);
    view->setMetric(WritingStatsMetric::words);
    view->setRange(WritingStatsRange::day);
    settle(*view);
    QCoreApplication::processEvents();

    const QStringList texts = chartTexts(*view->chartView());
    for (const QString& hour : {u"12 AM"_s, u"6 AM"_s, u"12 PM"_s, u"6 PM"_s})
        EXPECT_TRUE(texts.contains(hour)) << hour.toStdString() << " in " << texts.join(u" | "_s).toStdString();
    for (const QString& text : texts) {
        // The character is the ellipsis that stands in for text that did not fit.
        EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString(); // nothing cut short
        bool number = false;
        // Labels such as "12 AM" do not parse as numbers and are passed over. Those that do must
        // be whole, since the metric is words.
        const double value = text.toDouble(&number);
        if (number)
            EXPECT_DOUBLE_EQ(value, std::round(value)) << text.toStdString();
    }
    save(*view, u"day-words"_s);
}

// The store already holds the same totals, so each opening records a difference of zero. If
// opening counted the script afresh, two openings would bring the sums to 18 pages and 3600 words.
TEST_F(WritingStatsViewTest, OpeningRecordsTheModelsTotalsSoReopeningAddsNothing)
{
    defaults.setBool(u"quirewell.writingStats.onboardingSeen"_s, true);
    store.record(u"script-1"_s, words, pages, clock->now(), 3);

    open().reset();
    clock->advance(30);
    auto view = open();

    qint64 pagesAdded = 0, wordsAdded = 0;
    for (const auto& s : store.history(u"script-1"_s).samples) {
        pagesAdded += s.pages;
        wordsAdded += s.words;
    }
    EXPECT_EQ(pagesAdded, 6);
    EXPECT_EQ(wordsAdded, 1200);
    EXPECT_TRUE(writingStatsViewShows(*view, u"6"_s)); // today's pages total
    // Done calls the close function, and the exact count of 1 also shows that the earlier opening
    // and destruction did not.
    writingStatsViewButton(*view, u"Done"_s)->click();
    EXPECT_EQ(closed, 1);
}

TEST_F(WritingStatsViewTest, CancelLeavesTheStoreAndReopeningShowsStoredGoals)
{
    defaults.setBool(u"quirewell.writingStats.onboardingSeen"_s, true);
    store.setGoals({std::nullopt, 500, std::nullopt}, u"script-1"_s);
    auto view = open();

    writingStatsViewButton(*view, u"Set Goals"_s)->click();
    EXPECT_EQ(view->goalField(1)->text(), u"500"_s);
    // A goal that is not set appears as an empty field, not as 0.
    EXPECT_EQ(view->goalField(0)->text(), QString());
    view->goalField(1)->setText(u"9"_s);
    writingStatsViewButton(*view, u"Cancel"_s)->click();
    // The editor is filled from the store each time it opens, so the 9 typed before Cancel is
    // gone.
    view->openGoalEditor();

    EXPECT_EQ(view->goalField(1)->text(), u"500"_s);
    EXPECT_EQ(store.goals(u"script-1"_s).wordsPerDay, 500);
}

// Every coming and going of the panels ends at rest: a shown panel drawn as itself over the full scrim and the
// blurred, disabled content; with none shown, no scrim, no blur, nothing left faded or scaled.
TEST_F(WritingStatsViewTest, PanelsComeAndGoToRest)
{
    // Each case gives whether the welcome was seen before, what is done to the open window, and
    // which of the two panels should be left showing.
    struct Case {
        const char* name;
        bool onboardingSeen;
        std::function<void(WritingStatsView&)> act;
        bool welcome;
        bool goalEditor;
    };
    const auto key = [](WritingStatsView& v, Qt::Key k) { QTest::keyClick(&v, k); };
    const QList<Case> cases = {
        {"the first opening brings the welcome", false, [](auto&) {}, true, false},
        {"Return leaves the welcome", false, [&](auto& v) { key(v, Qt::Key_Return); }, false, false},
        {"Set Goals turns the welcome into the editor", false,
         [](WritingStatsView& v) {
             // Two buttons can have this title at the same time, and the covered one is still
             // visible, so finding it by title and visibility is not enough. The covered content
             // is disabled, which tells them apart. The loop returns straight after the click,
             // since the click changes the panels.
             for (QPushButton* b : v.findChildren<QPushButton*>())
                 if (b->text() == u"Set Goals"_s && b->isEnabled()) // the welcome's, not the covered content's
                     return b->click();
         },
         false, true},
        {"the editor opens", true, [](auto& v) { v.openGoalEditor(); }, false, true},
        {"Escape closes the editor", true,
         [&](auto& v) {
             v.openGoalEditor();
             // The editor must be fully in before Escape is pressed; the next case presses it on
             // purpose while the panel is still moving.
             settle(v);
             key(v, Qt::Key_Escape);
         },
         false, false},
        {"closed while still coming in", true,
         [&](auto& v) {
             v.openGoalEditor();
             QCoreApplication::processEvents();
             key(v, Qt::Key_Escape);
         },
         false, false},
        {"saved at once", true,
         [](auto& v) {
             // No events run between opening and saving, so the panel is told to leave before its
             // entrance has had a chance to play.
             v.openGoalEditor();
             v.saveGoals();
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults outlive each round, and a case that leaves the welcome changes this value,
        // so it is set again before each opening.
        defaults.setBool(u"quirewell.writingStats.onboardingSeen"_s, c.onboardingSeen);
        auto view = open();
        c.act(*view);
        settle(*view);
        // settle() also returns when its time runs out, so this tells a panel at rest from one
        // that is stuck.
        ASSERT_FALSE(view->isMoving());

        const bool covered = c.welcome || c.goalEditor;
        EXPECT_EQ(view->showsWelcome(), c.welcome);
        EXPECT_EQ(view->showsGoalEditor(), c.goalEditor);
        EXPECT_EQ(writingStatsViewShows(*view, u"Welcome to Writing Stats"_s), c.welcome);
        EXPECT_EQ(writingStatsViewShows(*view, u"Writing Goals"_s), c.goalEditor);
        // The cover value must be exactly 1 or 0 at rest; a movement that stopped just short would
        // fail here.
        EXPECT_EQ(view->cover(), covered ? 1.0 : 0.0);
        EXPECT_EQ(view->scrim() != nullptr, covered);
        QList<QGraphicsEffect*> effects;
        // Effects are collected from the whole window, so a fade left on a panel would show up as
        // well. When covered, the one effect allowed is the blur on the content; otherwise there
        // must be none.
        for (QWidget* widget : view->findChildren<QWidget*>())
            if (widget->graphicsEffect())
                effects.append(widget->graphicsEffect());
        if (covered) {
            ASSERT_EQ(effects.size(), 1) << "only the content's blur";
            auto* blur = qobject_cast<QGraphicsBlurEffect*>(effects[0]);
            ASSERT_NE(blur, nullptr);
            EXPECT_EQ(blur->blurRadius(), 1.5);
        } else {
            EXPECT_TRUE(effects.isEmpty());
        }
        // Done is part of the covered content, so it shows whether that content is disabled under
        // a panel and usable again afterwards.
        EXPECT_EQ(writingStatsViewButton(*view, u"Done"_s)->isEnabled(), !covered);
        view.reset();
    }
}

} // namespace
