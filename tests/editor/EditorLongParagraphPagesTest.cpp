// A paragraph long enough that its lines are broken a slice at a time after the script opens: the page
// canvas and the page total stand at an estimate meanwhile, and follow the pages it really fills once its
// layout finishes.
#include "EditorTestSupport.h"

#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPagination.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

TEST(EditorLongParagraphPages, TheCanvasAndPageTotalFollowTheLayoutOnceItsLastSliceLands)
{
    // Its first slice holds words that each fill a line, the rest short words: the estimate taken at the
    // first slice's rate counts far more lines than the paragraph has.
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QString(40, u'w') + u' ';
    while (text.size() < 5 * ScreenplayLayoutManager::progressiveLength / 4)
        text += u"a "_s;
    const QList<ScreenplayElement> elements{ScreenplayElement(1, u"action"_s, text)};
    EditorTest::Harness editor(elements);
    ScreenplayLayoutManager& layout = *editor.view().layoutManager();

    ASSERT_TRUE(QTest::qWaitFor([&] { return layout.isComplete(); }, 20'000));
    const int pages = std::max(ScreenplayPagination::pageCount(elements), layout.pagesFromLayout());
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.view().pageCount() == pages; }, 20'000))
        << editor.view().pageCount() << " pages instead of " << pages;
    EXPECT_EQ(editor.view().logicalSize().height(), pages * 816 - 24);
    editor.runScheduled();
    EXPECT_EQ(editor.session.totalPages(), pages);
}
