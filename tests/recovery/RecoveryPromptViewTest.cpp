/*
 * Drives the recovery prompt on its own, with scripts built by hand instead of read from a store,
 * and checks what comes back through the two callbacks given to the view. Restore and Don't
 * Restore both answer through the first one, with the set of ids to restore, which is empty for
 * Don't Restore. Escape, and Return in the empty state, answer through the second. The current
 * time is pinned to 09:00 UTC on 2 March 2026, so the texts about times don't depend on the
 * machine.
 */
#include "RecoveryTestSupport.h"

#include "recovery/RecoveryPromptView.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The title also serves as document id and action text, so scripts with different titles differ in
// content too. The entry's id is new on each call, so tests compare with the ids of the items they
// passed in.
RecoveredScreenplay work(const QString& title, const QString& filePath, qint64 pages, const QDateTime& changedAt)
{
    RecoveredScreenplay item;
    item.entry.id = QUuid::createUuid();
    item.entry.documentID = title;
    item.entry.title = title;
    item.entry.filePath = filePath;
    item.entry.pages = pages;
    item.entry.changedAt = changedAt;
    item.model = RecoveryTest::script(title, title);
    return item;
}

// Holds one set per answer, in order, so that an empty set (restore nothing) can be told from no
// answer at all.
struct Choices {
    QList<QSet<QUuid>> restored;
    int decidedLater = 0;
};

// The callbacks keep a reference to `choices`, so it must outlive the view. The tests declare it
// first, and the view is then destroyed before it.
std::unique_ptr<RecoveryPromptView> prompt(const QList<RecoveredScreenplay>& items, Choices& choices)
{
    auto view = std::make_unique<RecoveryPromptView>(
        items, [&choices](const QSet<QUuid>& ids) { choices.restored.append(ids); },
        [&choices] { ++choices.decidedLater; });
    view->refreshTimes(RecoveryTest::utc("2026-03-02T09:00:00Z"), RecoveryTest::utcCalendar());
    return view;
}

QString plain(QString text)
{
    return text.replace(QChar(0x202F), u' '); // ICU puts a narrow space before AM and PM
}

} // namespace

TEST(RecoveryPromptView, LastChangeReadsTodayYesterdayOrTheDate)
{
    const QDateTime now = RecoveryTest::utc("2026-03-02T09:00:00Z");
    const ScreenplayCalendar calendar = RecoveryTest::utcCalendar();
    // The wording follows calendar days, not elapsed hours: 23:59 on 1 March is only nine hours
    // before `now`, yet reads as yesterday. A moment after `now`, such as 4 March, gets the date
    // form.
    const QList<std::pair<const char*, QString>> cases{
        {"2026-03-02T08:15:00Z", u"Last change today at 8:15 AM"_s},
        {"2026-03-01T23:59:00Z", u"Last change yesterday at 11:59 PM"_s},
        {"2026-02-28T15:05:00Z", u"Last change on Feb 28 at 3:05 PM"_s},
        {"2026-03-04T10:00:00Z", u"Last change on Mar 4 at 10:00 AM"_s},
    };
    for (const auto& [when, expected] : cases)
        EXPECT_EQ(plain(RecoveryPromptView::lastChange(RecoveryTest::utc(when), now, calendar)), expected) << when;
}

TEST(RecoveryPromptView, LocationAndPagesTexts)
{
    EXPECT_EQ(RecoveryPromptView::location({}), u"Never saved to a file"_s);
    // The expected folder starts from the home path of whoever runs the test. The file name is
    // dropped, so a script directly in the home folder gives a bare "~".
    EXPECT_EQ(RecoveryPromptView::location(QDir::homePath() + u"/Scripts/Pilot.qwg"_s), u"In ~/Scripts"_s);
    EXPECT_EQ(RecoveryPromptView::location(QDir::homePath() + u"/Pilot.qwg"_s), u"In ~"_s);
    EXPECT_EQ(RecoveryPromptView::location(u"/srv/shared/Pilot.qwg"_s), u"In /srv/shared"_s);
    EXPECT_EQ(RecoveryPromptView::pageCount(1), u"1 page"_s);
    EXPECT_EQ(RecoveryPromptView::pageCount(0), u"0 pages"_s);
    EXPECT_EQ(RecoveryPromptView::pageCount(112), u"112 pages"_s);
}

TEST(RecoveryPromptView, OneScriptHasNoCheckboxAndIsRestoredOrSetAside)
{
    Choices choices;
    const RecoveredScreenplay only = work(u"Pilot"_s, {}, 1, RecoveryTest::utc("2026-03-02T08:00:00Z"));
    auto view = prompt({only}, choices);

    EXPECT_TRUE(view->checkBoxes().isEmpty());
    EXPECT_TRUE(view->restoreButton()->isEnabled());
    view->restoreButton()->click();
    view->dontRestoreButton()->click();

    // An answer doesn't use up the view, so both clicks are recorded: first the single id, though
    // no checkbox selected it, then the empty set.
    EXPECT_EQ(choices.restored, (QList<QSet<QUuid>>{{only.id()}, {}}));
    const QList<QLabel*> labels = view->findChildren<QLabel*>();
    EXPECT_TRUE(
        std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == u"Never saved to a file"_s; }));
}

TEST(RecoveryPromptView, WithNothingCheckedOnlyRestoreIsOff)
{
    Choices choices;
    const QList<RecoveredScreenplay> items{
        work(u"Pilot"_s, {}, 3, RecoveryTest::utc("2026-03-02T08:00:00Z")),
        work(u"Finale"_s, QDir::homePath() + u"/Finale.qwg"_s, 1, RecoveryTest::utc("2026-03-01T08:00:00Z")),
        work(u"Bottle"_s, {}, 0, RecoveryTest::utc("2026-02-01T08:00:00Z"))};
    auto view = prompt(items, choices);
    ASSERT_EQ(view->checkBoxes().size(), 3);
    EXPECT_EQ(view->selected().size(), 3);

    // Every box starts checked, so this click takes "Finale" out and leaves items 0 and 2.
    view->checkBoxes()[1]->click();
    view->restoreButton()->click();
    EXPECT_EQ(choices.restored, (QList<QSet<QUuid>>{{items[0].id(), items[2].id()}}));

    // Box 1 is already off, and clicking it again would turn it back on; hence the check before
    // each click.
    for (QCheckBox* box : view->checkBoxes()) {
        if (box->isChecked())
            box->click();
    }
    EXPECT_FALSE(view->restoreButton()->isEnabled());
    // With Restore disabled, Return must not get round it: the count stays at the one answer given
    // above.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(choices.restored.size(), 1);
    view->dontRestoreButton()->click();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(choices.restored.last(), QSet<QUuid>{});
    EXPECT_EQ(choices.decidedLater, 1);

    // QLabel is a QFrame as well, so the search also finds the labels; the shape picks out the
    // lines. Three rows have two dividers between them.
    const QList<QFrame*> frames = view->findChildren<QFrame*>();
    const auto dividers =
        std::count_if(frames.begin(), frames.end(), [](QFrame* f) { return f->frameShape() == QFrame::HLine; });
    EXPECT_EQ(dividers, 2);
}

TEST(RecoveryPromptView, ReturnRestoresTheCheckedScripts)
{
    Choices choices;
    const QList<RecoveredScreenplay> items{work(u"Pilot"_s, {}, 3, RecoveryTest::utc("2026-03-02T08:00:00Z")),
                                           work(u"Finale"_s, {}, 1, RecoveryTest::utc("2026-03-01T08:00:00Z"))};
    auto view = prompt(items, choices);

    // The key goes to the view itself, without a click or focus on the Restore button first.
    QTest::keyClick(view.get(), Qt::Key_Return);

    EXPECT_EQ(choices.restored, (QList<QSet<QUuid>>{{items[0].id(), items[1].id()}}));
}

TEST(RecoveryPromptView, TheEmptyStateSaysSoAndReturnIsDone)
{
    Choices choices;
    auto view = prompt({}, choices);

    ASSERT_NE(view->doneButton(), nullptr);
    EXPECT_EQ(view->restoreButton(), nullptr);
    // No script means no decision to make, so Return counts as Done and reports through the same
    // callback as Escape.
    QTest::keyClick(view.get(), Qt::Key_Return);

    EXPECT_EQ(choices.decidedLater, 1);
    RecoveryTest::savePicture(*view, u"recovery-prompt-empty.png"_s);
}

TEST(RecoveryPromptView, PictureOfTheOffer)
{
    Choices choices;
    auto view =
        prompt({work(u"Night Shift"_s, QDir::homePath() + u"/Scripts/Night Shift.qwg"_s, 112,
                     RecoveryTest::utc("2026-03-02T08:41:00Z")),
                work(u"Untitled Pilot"_s, {}, 1, RecoveryTest::utc("2026-03-01T22:10:00Z")),
                work(u"The Long Way Round"_s,
                     QDir::homePath() + u"/Documents/Quirewell/Features/Drafts/Second Pass/The Long Way Round.qwg"_s, 0,
                     RecoveryTest::utc("2026-02-20T16:30:00Z"))},
               choices);
    // Unchecks one row so that the picture shows both states of a checkbox.
    view->checkBoxes()[2]->click();
    view->adjustSize();

    // The long folder path in the third row must not widen the prompt.
    EXPECT_EQ(view->width(), 540);
    RecoveryTest::savePicture(*view, u"recovery-prompt.png"_s);
}
