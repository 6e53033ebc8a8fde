// The editor's page count and page view end on the page that holds the script's last line, whatever mix
// of elements the script has: long generated scripts with and without dialogue, where the page estimate
// (which moves every element that does not fit whole to the next page) runs ahead of the layout.
#include "EditorTestSupport.h"

#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPagination.h"
#include "support/GeneratedScripts.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using EditorTest::Harness;

namespace {

// The page (from 1) of the page view that holds the last line of the text.
int pageOfLastLine(const ScreenplayTextView& view)
{
    const QTextBlock last = view.document()->lastBlock();
    const QRectF line = view.layoutManager()->lineRect(last, last.layout()->lineCount() - 1);
    return int(std::floor(line.top() / 816)) + 1;
}

} // namespace

TEST(EditorLastPage, ThePageCountAndThePageViewEndOnThePageOfTheLastLine)
{
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    for (const int pages : {30, 120, 480}) {
        for (const bool dialogue : {false, true}) {
            SCOPED_TRACE(std::to_string(pages) + (dialogue ? " pages with dialogue" : " pages of action"));
            const QList<ScreenplayElement> script = GeneratedScripts::script(pages, dialogue);
            Harness editor(script);
            editor.editor->resize(900, 1100);
            editor.session.setZoom(75);
            editor.settle();
            ScreenplayTextView& view = editor.view();

            const int last = pageOfLastLine(view);
            EXPECT_NEAR(last, pages, pages / 5) << "the script is about as long as it was made";
            EXPECT_GT(ScreenplayPagination::pageCount(script), last) << "the estimate runs ahead of the layout here";
            EXPECT_EQ(view.pageCount(), last);
            EXPECT_EQ(editor.session.totalPages(), last);
            EXPECT_EQ(view.logicalSize().height(), last * 816 - 24);

            // At the foot of the page view the writer sees the script's last words, not blank sheets.
            QScrollBar* scroll = editor.editor->scrollView()->verticalScrollBar();
            scroll->setValue(scroll->maximum());
            editor.settle();
            const QImage picture = editor.editor->grab().toImage();
            ASSERT_FALSE(picture.isNull());
            if (pages == 120 && dialogue)
                EXPECT_TRUE(picture.save(folder + u"/last-page-120-with-dialogue.png"_s));
            int dark = 0;
            for (int y = 0; y < picture.height(); y += 2) {
                for (int x = 0; x < picture.width(); x += 2)
                    dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
            }
            EXPECT_GT(dark, 50) << "text shows at the end of the page view";
        }
    }
}
