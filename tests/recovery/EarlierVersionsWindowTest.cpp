/*
 * Tests what the writer sees and can press: first the page preview by itself, with its placing,
 * zoom and scrolling, then the whole window with its list, labels, buttons and Return key. The
 * window runs on a real version store in a temporary folder, with a fake document and a fake
 * opening behind it. List and pages arrive from the store's queue, so the tests wait for them
 * before reading rows or pressing keys. Two tests also save a picture of the window.
 */
#include "RecoveryTestSupport.h"

#include "recovery/EarlierVersionsList.h"
#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsView.h"
#include "recovery/EarlierVersionsWindow.h"
#include "recovery/PrintViewPageDrawing.h"
#include "recovery/ScreenplayPagesPreview.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using RecoveryTest::FakeDocument;
using RecoveryTest::script;
using RecoveryTest::utc;

namespace {

// Each scene adds six elements with ids counting up from 1, so 40 scenes give 240. The word goes
// into the action lines alone: two scripts with the same number of scenes and different words
// match in ids and structure but not in content.
QList<ScreenplayElement> longScript(int scenes, const QString& word = u"Rain"_s)
{
    QList<ScreenplayElement> elements;
    qint64 id = 1;
    for (int i = 0; i < scenes; ++i) {
        elements.append(ScreenplayElement(id++, u"scene"_s, u"INT. DINER - NIGHT %1"_s.arg(i)));
        elements.append(ScreenplayElement(
            id++, u"action"_s, u"%1 hammers the windows while the last customers argue over the bill."_s.arg(word)));
        elements.append(ScreenplayElement(id++, u"character"_s, u"Mara"_s));
        elements.append(ScreenplayElement(id++, u"parenthetical"_s, u"(quietly)"_s));
        elements.append(ScreenplayElement(id++, u"dialogue"_s, u"We close when the storm says we close."_s));
        elements.append(ScreenplayElement(id++, u"transition"_s, u"Cut to:"_s));
    }
    return elements;
}

} // namespace

TEST(ScreenplayPagesPreview, AnEmptyScriptIsOneWhitePage)
{
    const PrintViewPageDrawing pages({});
    const PrintViewPageDrawing longer(longScript(40));

    EXPECT_EQ(pages.pageCount(), 1);
    // 612 by 792 points is one US Letter page, so a script without elements still has a page to
    // show.
    EXPECT_EQ(pages.size(), QSizeF(612, 792));
    EXPECT_GT(longer.pageCount(), 5);
    // Pages are stacked with a gap of 24 between them and none after the last: each takes 792 + 24
    // = 816, less one gap. A single page gives 816 - 24 = 792, as above.
    EXPECT_EQ(longer.size().height(), longer.pageCount() * 816 - 24);
}

TEST(ScreenplayPagesPreview, PagesNarrowerThanTheViewSitInItsMiddle)
{
    // At 80 % a view 689 wide shows 689 / 0.8 = 861.25 of the page's units. The 612 wide column is
    // centred by starting at (612 - 861.25) / 2 = -124.625, that is, left of the page.
    EXPECT_DOUBLE_EQ(ScreenplayPagesPreview::centredOriginX(612, 689 / 0.8, 0), -124.625);
    // A view of 500 is narrower than the column, so there is nothing to centre and the scrolled
    // position 40 is kept.
    EXPECT_DOUBLE_EQ(ScreenplayPagesPreview::centredOriginX(612, 500, 40), 40);

    ScreenplayPagesPreview preview;
    preview.setElements(longScript(3));
    preview.resize(689, 500);
    preview.show();
    // The viewport's width is used and not the 689 of the widget, because a frame or a scroll bar
    // can take some of it.
    EXPECT_DOUBLE_EQ(preview.visibleBounds().x(), (612 - preview.viewport()->width() / 0.8) / 2);
    EXPECT_LT(preview.visibleBounds().x(), 0);

    // 300 / 0.8 = 375 is less than 612.
    preview.resize(300, 500); // narrower than the column at 80 %: it starts at its left edge
    EXPECT_DOUBLE_EQ(preview.visibleBounds().x(), 0);
}

TEST(ScreenplayPagesPreview, ZoomStaysWithinItsLimits)
{
    ScreenplayPagesPreview preview;
    EXPECT_DOUBLE_EQ(preview.magnification(), 0.8);

    // Values outside the range are moved to the nearest limit, not ignored: 0.1 becomes 0.4 and 7
    // becomes 2.0.
    preview.setMagnification(0.1);
    EXPECT_DOUBLE_EQ(preview.magnification(), 0.4);
    preview.setMagnification(7);
    EXPECT_DOUBLE_EQ(preview.magnification(), 2.0);
}

TEST(ScreenplayPagesPreview, OnlyDifferentElementsReplaceThePagesAndReturnToTheTop)
{
    ScreenplayPagesPreview preview;
    // A scroll bar cuts values to its range, so the view needs a size and long pages before it can
    // stand at 5000.
    preview.resize(700, 500);
    preview.show();
    preview.setElements(longScript(40));
    preview.setMagnification(1.5);
    preview.verticalScrollBar()->setValue(5000);
    const ScreenplayPageDrawing* drawing = preview.drawing();

    // The list is built anew with equal content, so the comparison has to go by value. Keeping the
    // same drawing object shows that the pages were not laid out again, and the reader's place is
    // not lost.
    preview.setElements(longScript(40));
    EXPECT_EQ(preview.drawing(), drawing);
    EXPECT_EQ(preview.verticalScrollBar()->value(), 5000);

    // Different content gets a new drawing and starts at the top, but the zoom is the reader's
    // setting and stays.
    preview.setElements(longScript(40, u"Snow"_s));
    EXPECT_NE(preview.drawing(), drawing);
    EXPECT_EQ(preview.verticalScrollBar()->value(), 0);
    EXPECT_DOUBLE_EQ(preview.magnification(), 1.5);
}

class EarlierVersionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_shared<ScreenplayVersionStore>(m_dir.path() + u"/Versions"_s);
    }

    // Reads still in flight hold the store; its queued writes finish before the folder goes.
    void TearDown() override { m_store->flush(); }

    // Takes a whole model, so a test can decide on elements and length itself. The flush fills the
    // shared holder through the store's callback; value() throws if no version was kept.
    ScreenplayVersion keep(const QuirewellDocumentModel& model, const QDateTime& at, ScreenplayVersion::Kind kind)
    {
        auto made = std::make_shared<std::optional<ScreenplayVersion>>();
        m_store->record(model, kind, u"Night Shift"_s, {}, at, std::nullopt,
                        [made](const ScreenplayVersionStore::RecordOutcome& outcome) { *made = outcome.version; });
        m_store->flush();
        return made->value();
    }

    std::unique_ptr<EarlierVersionsWindow> open()
    {
        auto window = std::make_unique<EarlierVersionsWindow>(m_document, m_store, m_opening);
        // Fixes now at 09:00 UTC on March 2 and the calendar to UTC, on which the Today and
        // Yesterday headings and the times in the rows depend.
        window->view()->setTimeContext([] { return utc("2026-03-02T09:00:00Z"); },
                                       [] { return RecoveryTest::utcCalendar(); });
        return window;
    }

    static bool showsPages(const EarlierVersionsWindow& window)
    {
        // The preview is null until the selected version has been read, so this waits for the
        // pages and not just for the list.
        return QTest::qWaitFor([&] { return window.view()->preview() != nullptr; });
    }

    // Turns the list into plain texts: headings get a "# " in front, version rows give their
    // accessible text, which holds time, kind, pages and words in one string. The narrow no-break
    // space that may stand before AM or PM becomes a plain one.
    QStringList rows(const EarlierVersionsWindow& window) const
    {
        QStringList texts;
        const QAbstractItemModel* rows = window.view()->list()->model();
        for (int i = 0; i < rows->rowCount(); ++i) {
            const QModelIndex row = rows->index(i, 0);
            texts.append(row.data(EarlierVersionsList::HeadingRole).toBool()
                             ? u"# "_s + row.data().toString()
                             : row.data(Qt::AccessibleTextRole).toString().replace(QChar(0x202F), u' '));
        }
        return texts;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<ScreenplayVersionStore> m_store;
    std::shared_ptr<RecoveryTest::FakeOpening> m_opening = std::make_shared<RecoveryTest::FakeOpening>();
    std::shared_ptr<FakeDocument> m_document =
        std::make_shared<FakeDocument>(script(u"doc-1"_s, u"Now."_s), u"/home/w/Night Shift.qwg"_s);
};

TEST_F(EarlierVersionsWindowTest, NoVersionsShowsTheEmptyStateOnceLoaded)
{
    auto window = open();
    // Until the list has been read, the window must not claim that there are no versions, so
    // neither the empty state nor a message shows.
    EXPECT_FALSE(window->view()->isShowingEmptyList());
    EXPECT_EQ(window->view()->detailMessage(), QString());

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->hasLoaded(); }));

    EXPECT_TRUE(window->view()->isShowingEmptyList());
    EXPECT_EQ(window->view()->detailMessage(), u"Select a version to see it."_s);
    EXPECT_EQ(window->windowTitle(), u"Earlier Versions — Night Shift"_s);
    EXPECT_EQ(window->minimumSize(), QSize(760, 480));
    EXPECT_EQ(window->size(), QSize(980, 680));
    RecoveryTest::savePicture(*window, u"earlier-versions-empty.png"_s);
}

TEST_F(EarlierVersionsWindowTest, RowsAreGroupedByDayWithTheirKindPagesAndWords)
{
    QuirewellDocumentModel oneWord = script(u"doc-1"_s, {});
    // Replaces the elements script() made, so the version holds exactly one word and tests the
    // singular forms.
    oneWord.elements = {ScreenplayElement(1, u"action"_s, u"Rain."_s)};
    keep(oneWord, utc("2026-03-01T23:59:00Z"), ScreenplayVersion::Kind::ClosedWithoutSaving);
    // The words typed here are 12,345; the expected 12,349 includes four from the rest of the
    // script.
    QuirewellDocumentModel many = script(u"doc-1"_s, QStringList(12345, u"word"_s).join(u' '));
    keep(many, utc("2026-03-02T00:01:00Z"), ScreenplayVersion::Kind::Autosaved);
    auto window = open();

    ASSERT_TRUE(showsPages(*window));

    const QStringList shown = rows(*window);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], u"# Today"_s);
    // The page count between the two checked ends is left open, as it depends on the layout.
    EXPECT_TRUE(shown[1].startsWith(u"12:01 AM, Saved automatically, "_s)) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].endsWith(u", 12,349 words"_s)) << shown[1].toStdString();
    EXPECT_EQ(shown[2], u"# Yesterday"_s);
    EXPECT_EQ(shown[3], u"11:59 PM, Closed without saving, 1 page, 1 word"_s);
    // Row 0 is the heading, which cannot be chosen, so the newest version is in row 1.
    EXPECT_EQ(window->view()->list()->currentIndex().row(), 1); // the newest is chosen
}

TEST_F(EarlierVersionsWindowTest, KindLabelsAndCounts)
{
    const QList<std::pair<ScreenplayVersion::Kind, QString>> labels{
        {ScreenplayVersion::Kind::Saved, u"Saved"_s},
        {ScreenplayVersion::Kind::Autosaved, u"Saved automatically"_s},
        {ScreenplayVersion::Kind::Opened, u"When opened"_s},
        {ScreenplayVersion::Kind::WhileWriting, u"While writing"_s},
        {ScreenplayVersion::Kind::BeforeRestoring, u"Before restoring"_s},
        {ScreenplayVersion::Kind::ClosedWithoutSaving, u"Closed without saving"_s},
        {ScreenplayVersion::Kind::NotRestored, u"Unsaved changes not restored"_s},
        {ScreenplayVersion::Kind::OtherDevice, u"From another device"_s},
    };
    for (const auto& [kind, label] : labels)
        EXPECT_EQ(EarlierVersionsView::kindLabel(kind), label);
    // A fixed locale keeps the grouping comma independent of the computer's settings. Word counts
    // are grouped, page counts are not: 12,345 words but 1234 pages.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(EarlierVersionsView::pageText(1), u"1 page"_s);
    EXPECT_EQ(EarlierVersionsView::pageText(1234), u"1234 pages"_s);
    EXPECT_EQ(EarlierVersionsView::wordText(1, us), u"1 word"_s);
    EXPECT_EQ(EarlierVersionsView::wordText(12345, us), u"12,345 words"_s);
}

TEST_F(EarlierVersionsWindowTest, ReturnRestoresOnlyOnceThePagesShow)
{
    const ScreenplayVersion older =
        keep(script(u"doc-1"_s, u"Older."_s), utc("2026-03-01T10:00:00Z"), ScreenplayVersion::Kind::Saved);
    keep(script(u"doc-1"_s, u"Newer."_s), utc("2026-03-01T11:00:00Z"), ScreenplayVersion::Kind::Saved);
    auto window = open();
    ASSERT_TRUE(showsPages(*window));

    // Holding the store's queue keeps the chosen version unread, so the state between choosing and
    // showing can be checked without a race.
    RecoveryTest::StoreGate gate(*m_store);
    window->model()->setSelection(older.id);
    EXPECT_TRUE(window->view()->isShowingProgress());
    EXPECT_FALSE(window->view()->restoreButton()->isEnabled());
    EXPECT_FALSE(window->view()->openCopyButton()->isEnabled());
    // Return takes the same care as the disabled button: it must not restore while the writer
    // cannot yet see what would be restored.
    QTest::keyClick(window->view(), Qt::Key_Return);
    EXPECT_TRUE(m_document->restores.isEmpty());

    gate.release();
    ASSERT_TRUE(showsPages(*window));
    QTest::keyClick(window->view(), Qt::Key_Return);
    // After the release the same key restores the version chosen, not the newer one that was shown
    // at first.
    EXPECT_EQ(m_document->model().elements[1].text(), u"Older."_s);
    EXPECT_EQ(m_document->earlierVersionsClosed, 1);
}

TEST_F(EarlierVersionsWindowTest, ShowingAgainAddsTheNewVersionAndKeepsTheChoice)
{
    const ScreenplayVersion older =
        keep(script(u"doc-1"_s, u"Older."_s), utc("2026-03-02T07:00:00Z"), ScreenplayVersion::Kind::Saved);
    keep(script(u"doc-1"_s, u"Newer."_s), utc("2026-03-02T08:00:00Z"), ScreenplayVersion::Kind::Saved);
    auto window = open();
    ASSERT_TRUE(showsPages(*window));
    // Both versions are from the same day under one heading, so row 1 is the newer and row 2 the
    // older. Choosing through the list checks that the view passes the choice on to the model.
    window->view()->list()->setCurrentIndex(window->view()->rows()->index(2));
    ASSERT_EQ(window->model()->selection(), older.id);

    keep(script(u"doc-1"_s, u"Newest."_s), utc("2026-03-02T08:30:00Z"), ScreenplayVersion::Kind::WhileWriting);
    // Showing the window again reads the list anew; the version kept just above would not appear
    // otherwise.
    window->showAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->versions().size() == 3; }));

    EXPECT_TRUE(rows(*window)[1].startsWith(u"8:30 AM, While writing"_s));
    EXPECT_EQ(window->model()->selection(), older.id);
    // The new version is inserted at row 1 and pushes the chosen one from row 2 to row 3. The
    // highlighted row has to follow the version and not stay at its old number.
    EXPECT_EQ(window->view()->list()->currentIndex().row(), 3);
}

TEST_F(EarlierVersionsWindowTest, PictureOfTheWindow)
{
    // Each step changes one element of the same script, so the five versions differ in content.
    // Their dates fall on three days, which gives the picture three headings, and each version is
    // of a different kind.
    QuirewellDocumentModel model = script(u"doc-1"_s, {});
    model.elements = longScript(12);
    keep(model, utc("2026-02-26T16:20:00Z"), ScreenplayVersion::Kind::Opened);
    model.elements[1].setText(u"Hail hammers the windows while the last customers argue over the bill."_s);
    keep(model, utc("2026-03-01T18:45:00Z"), ScreenplayVersion::Kind::Saved);
    model.elements[4].setText(u"We close when I say we close."_s);
    keep(model, utc("2026-03-01T22:05:00Z"), ScreenplayVersion::Kind::ClosedWithoutSaving);
    model.elements[2].setText(u"Dana"_s);
    keep(model, utc("2026-03-02T08:40:00Z"), ScreenplayVersion::Kind::WhileWriting);
    model.elements[3].setText(u"(flatly)"_s);
    keep(model, utc("2026-03-02T08:52:00Z"), ScreenplayVersion::Kind::Autosaved);
    auto window = open();
    window->show();

    ASSERT_TRUE(showsPages(*window));

    // The picture is taken once the pages are there and restoring is possible, so it shows the
    // finished window and not its progress state.
    EXPECT_TRUE(window->view()->restoreButton()->isEnabled());
    RecoveryTest::savePicture(*window, u"earlier-versions.png"_s);
}
