// The writers' session stamps each word at the first paint that draws its line, or once its line is placed
// out of the window's sight: a word no paint draws must not wait for whatever changes next.

#include "EditorTestSupport.h"

#include "editor/ScreenplayTextView.h"
#include "support/shared-harness/SharedHarnessWordPaints.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::Harness;

namespace {

// Pages of lines, so that the last ones lie far below what the window shows.
QList<ScreenplayElement> pagesOfAction()
{
    QList<ScreenplayElement> elements;
    for (qint64 id = 1; id <= 240; ++id)
        elements.append(ScreenplayElement(id, u"action"_s, u"The writers begin "_s + QString::number(id) + u"."_s));
    return elements;
}

// Lets the event loop take every turn that was asked for before this one.
void nextTurn()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// The words stamped so far, without their stamps.
QStringList words(const SharedHarnessWordPaints& paints)
{
    QStringList found;
    const QString painted = paints.painted();
    for (const QString& pair : painted.split(u' ', Qt::SkipEmptyParts))
        found.append(pair.section(u'=', 0, 0));
    return found;
}

// Keeps every paint from the window's text while it lives (installed after the stamps, it sees them first):
// a line out of sight is drawn by no paint, whatever else the window draws meanwhile.
class PaintsWithheld final : public QObject {
public:
    explicit PaintsWithheld(QWidget* viewport)
        : m_viewport(viewport)
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return watched == m_viewport && event->type() == QEvent::Paint;
    }

private:
    QWidget* m_viewport;
};

struct Case {
    const char* label;
    QList<qsizetype> lines; // lines another writer's word goes into, one drawing each, all in one turn
    bool inSight;
};

class WordPaints : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(WordPaints, WordIsStampedByThePaintOfItsLineOrOnceItsLineIsPlacedOutOfSight)
{
    const Case& given = GetParam();
    Harness harness(pagesOfAction(), NativeEditorViewMode::Page);
    ScreenplayTextView& view = harness.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window()));
    harness.settle();
    SharedHarnessWordPaints paints(&view, QRegularExpression(u"\\bW\\d+N\\d+\\b"_s));
    // A whole drawing reads the script once; what changes after it is read at the next look or paint.
    view.viewport()->repaint();
    ASSERT_TRUE(words(paints).isEmpty());

    std::optional<PaintsWithheld> withheld(std::in_place, view.viewport());
    QStringList expected;
    ScreenplayElementList shown = harness.document.elements();
    for (const qsizetype line : given.lines) {
        QList<ScreenplayElement> elements = shown.toList();
        const QRectF caret = view.caretRect(view.rangeForElement(elements[line].id())->location);
        const QRect drawn = QRectF(caret.topLeft() * view.scale(), caret.size() * view.scale()).toAlignedRect();
        ASSERT_EQ(view.viewport()->visibleRegion().intersects(drawn), given.inSight)
            << given.label << ": line " << line;
        const QString word = u"W1N"_s + QString::number(line);
        elements[line].setText(elements[line].text() + u' ' + word);
        // Drawn as another writer's lines are, from the document's change, at once.
        harness.document.showOtherWriters(elements);
        ASSERT_TRUE(view.document()->findBlockByNumber(int(line)).text().endsWith(word)) << given.label;
        shown = elements;
        expected.append(word);
    }
    nextTurn();
    if (!given.inSight) {
        EXPECT_EQ(words(paints), expected) << given.label;
        return;
    }
    // A line in sight is shown by the paint that draws it, whenever that comes.
    EXPECT_TRUE(words(paints).isEmpty()) << given.label;
    withheld.reset();
    view.viewport()->repaint();
    EXPECT_EQ(words(paints), expected) << given.label;
}

INSTANTIATE_TEST_SUITE_P(Changes, WordPaints,
                         testing::Values(Case{"OneLineOutOfSight", {200}, false},
                                         Case{"TwoLinesOutOfSight", {180, 230}, false},
                                         Case{"OneLineInSight", {2}, true}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });
