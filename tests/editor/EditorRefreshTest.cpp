// The background work of the editor: page counts guarded by a generation, the tidier's warm-up, and the
// caret queries and view-mode switches that the page indicator and the window rely on.
#include "EditorTestSupport.h"

#include "document/ScreenplayDocument.h"
#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayMeasure.h"
#include "layout/ScreenplayParagraph.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QTextCursor>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;
using EditorTest::FakeDocument;

namespace {

// An editor whose background work waits until the test lets it finish, in the order it was started.
struct DeferredEditor {
    explicit DeferredEditor(const QList<ScreenplayElement>& elements)
        : document(elements)
    {
        session.setScheduler([](int, std::function<void()>) {});
        auto later = [this](std::function<void()> work, std::function<void()> done) {
            jobs.append({std::move(work), std::move(done)});
        };
        editor = std::make_unique<NativeScreenplayEditor>(document, session, true, nullptr, later);
    }

    // Runs the oldest job, its work and then its return to the main thread.
    void finishOne()
    {
        ASSERT_FALSE(jobs.isEmpty());
        auto [work, done] = jobs.takeFirst();
        work();
        done();
    }
    void finishAll()
    {
        while (!jobs.isEmpty())
            finishOne();
    }
    NativeScreenplayEditorCoordinator& coordinator() const { return *editor->coordinator(); }

    FakeDocument document;
    ScreenplayEditorSession session;
    QList<std::pair<std::function<void()>, std::function<void()>>> jobs;
    std::unique_ptr<NativeScreenplayEditor> editor;
};

QList<ScreenplayElement> lines(int count)
{
    QList<ScreenplayElement> result;
    for (int i = 1; i <= count; ++i)
        result.append(ScreenplayElement(i, u"action"_s, u"Line %1."_s.arg(i)));
    return result;
}

} // namespace

TEST(EditorRefresh, OneCountRunsAtATimeAndTheLastRequestIsMeasured)
{
    DeferredEditor editor(lines(3));
    editor.finishAll();
    ASSERT_FALSE(editor.coordinator().isCountingPages());

    editor.coordinator().refresh();
    ASSERT_EQ(editor.jobs.size(), 1);
    for (int i = 0; i < 10; ++i)
        editor.coordinator().refresh();
    EXPECT_EQ(editor.jobs.size(), 1) << "refreshes during a count only raise the generation";

    // The stale count comes back and starts exactly one more, which measures the newest elements.
    editor.document.setElements(lines(80));
    editor.finishOne();
    ASSERT_EQ(editor.jobs.size(), 1);
    // Its result resizes the pages, which may ask for one more count; they settle.
    editor.finishAll();
    EXPECT_FALSE(editor.coordinator().isCountingPages());
    // The pages shown are those the text fills: the newest list's once the editor has taken it in, at
    // the next turn of the event loop.
    QCoreApplication::processEvents();
    editor.finishAll();
    EXPECT_FALSE(editor.coordinator().isCountingPages());
    EXPECT_GE(editor.session.totalPages(), 2) << "the newest list's pages are shown";
}

TEST(EditorRefresh, TheFirstCountSeedsTheDocumentsEmptyMeasure)
{
    // An opened script whose document has measured nothing yet, with the editor the window gives it.
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    ScreenplayDocument document(services);
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Long"_s);
    model.elements = lines(120);
    document.setInitialModel(model);
    ScreenplayDocumentEditorAdapter adapter(document);
    ScreenplayEditorSession session;
    session.setScheduler([](int, std::function<void()>) {});
    QList<std::pair<std::function<void()>, std::function<void()>>> jobs;
    auto later = [&jobs](std::function<void()> work, std::function<void()> done) {
        jobs.append({std::move(work), std::move(done)});
    };
    NativeScreenplayEditor editor(adapter, session, true, nullptr, later);
    const int measuredBefore = document.counts().changes();
    ASSERT_FALSE(document.counts().holdsElements());

    auto finishAll = [&jobs] {
        while (!jobs.isEmpty()) {
            auto [work, done] = jobs.takeFirst();
            work();
            done();
        }
    };
    finishAll();

    EXPECT_TRUE(document.counts().holdsElements()) << "the editor's count became the document's cache";
    EXPECT_EQ(document.counts().changes(), measuredBefore + 1);

    // Once the document measures for itself, later counts leave its measure alone.
    editor.coordinator()->refresh();
    finishAll();
    EXPECT_EQ(document.counts().changes(), measuredBefore + 1);
}

TEST(EditorRefresh, AWarmedTidierIsDroppedWhenTheWriterWasFaster)
{
    {
        DeferredEditor editor(lines(5));
        editor.finishAll();
        EXPECT_EQ(editor.coordinator().tidier().untidied().size(), 5) << "the warmed tidier is taken";
    }
    {
        DeferredEditor editor(lines(5));
        editor.editor->textView()->setSelectedRange({3, 0});
        QTest::keyClicks(editor.editor->textView(), u"x"_s);
        const QList<ScreenplayElement> typed = editor.coordinator().tidier().untidied();
        editor.finishAll();
        EXPECT_EQ(editor.coordinator().tidier().untidied().first().text(), typed.first().text())
            << "the editor's own tidier stays";
        EXPECT_EQ(editor.coordinator().tidier().untidied().first().text(), u"Linxe 1."_s);
    }
}

TEST(ScreenplayTextView, CaretQueries)
{
    // A view on its own, so that no coordinator tidies what the test sets up.
    ScreenplayTextView view;
    ScreenplayEditorText::fill(
        *view.document(),
        {ScreenplayElement(4, u"scene"_s, u"INT. HOUSE"_s), ScreenplayElement(9, u"character"_s, u"JOHN"_s)});

    view.setSelectedRange({13, 0});
    EXPECT_EQ(view.currentElementTypeName(), u"character"_s);
    EXPECT_EQ(view.currentElementID(), 9);
    EXPECT_EQ(view.currentParagraphContentRange(), (ScreenplayTextRange{11, 4}));
    EXPECT_EQ(view.rangeForElement(4), (ScreenplayTextRange{0, 11})) << "with its paragraph end";
    EXPECT_EQ(view.rangeForElement(9), (ScreenplayTextRange{11, 4})) << "the last has none";
    EXPECT_FALSE(view.rangeForElement(7));

    // Past the end: the last element, at the end of its text.
    EXPECT_EQ(view.selectionPoint(99), (NativeScreenplayBehavior::SelectionPoint{9, 4}));
    EXPECT_EQ(view.selectionPoint(3), (NativeScreenplayBehavior::SelectionPoint{4, 3}));

    // The snapshot a change from elsewhere keeps the caret by: its element and the element before it.
    const auto snapshotAt = [&](qsizetype location) {
        view.setSelectedRange({location, 0});
        const ScreenplaySelectionSnapshot snapshot = view.selectionSnapshot();
        return std::tuple{snapshot.elementID, snapshot.offset, snapshot.anchorID, snapshot.anchorOffset};
    };
    EXPECT_EQ(snapshotAt(13), (std::tuple{std::optional<qint64>(9), 2, std::optional<qint64>(9), 2}));
    EXPECT_EQ(snapshotAt(11), (std::tuple{std::optional<qint64>(9), 0, std::optional<qint64>(4), 10}))
        << "at a line's start the anchor is the end of the line above";
    EXPECT_EQ(snapshotAt(0), (std::tuple{std::optional<qint64>(4), 0, std::optional<qint64>(), 0}));

    // Two paragraphs with one id: the first is found.
    QTextCursor cursor(view.document()->findBlockByNumber(1));
    QTextBlockFormat format = cursor.blockFormat();
    ScreenplayParagraph::setElementId(format, 4);
    cursor.setBlockFormat(format);
    EXPECT_EQ(view.rangeForElement(4), (ScreenplayTextRange{0, 11}));
    EXPECT_EQ(view.selectionPoint(13), (NativeScreenplayBehavior::SelectionPoint{4, 10}));
    EXPECT_EQ(snapshotAt(13), (std::tuple{std::optional<qint64>(4), 2, std::optional<qint64>(4), 10}))
        << "the anchor is measured from the first of the two, clamped to its text";

    ScreenplayTextView empty;
    EXPECT_FALSE(empty.selectionPoint(0));
    EXPECT_EQ(empty.currentElementTypeName(), u"action"_s);
    EXPECT_FALSE(empty.currentElementID());
}

TEST(ScreenplayEditorSession, AViewModeSwitchKeepsTheTopOfTheTextInPlace)
{
    QList<ScreenplayElement> many;
    for (int i = 1; i <= 200; ++i)
        many.append(ScreenplayElement(i, u"action"_s, u"Line %1."_s.arg(i)));
    EditorTest::Harness editor(many, NativeEditorViewMode::Page);
    editor.editor->resize(900, 500);
    editor.settle();
    ScreenplayEditorScrollView& scroll = *editor.editor->scrollView();
    editor.session.setZoom(75); // one pixel a point
    scroll.verticalScrollBar()->setValue(500);
    editor.runScheduled();
    const auto before = editor.session.pageSource();

    editor.session.setViewMode(NativeEditorViewMode::Speed);

    // The text's top inset goes from 72 to 36 points: the view scrolls 36 points up with it.
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 464);
    editor.runScheduled();
    EXPECT_EQ(editor.session.pageSource(), before) << "the editor's own scroll does not count as the writer's";
    EXPECT_EQ(editor.view().layoutManager()->pageFlowMode(), ScreenplayPageFlowMode::Speed);

    editor.session.setViewMode(NativeEditorViewMode::BeatBoard);
    EXPECT_EQ(editor.view().layoutManager()->pageFlowMode(), ScreenplayPageFlowMode::Speed);
    editor.session.setViewMode(NativeEditorViewMode::Normal);
    EXPECT_EQ(editor.view().layoutManager()->pageFlowMode(), ScreenplayPageFlowMode::Normal);
}
