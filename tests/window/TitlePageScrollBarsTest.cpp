// The Title Page window shows a scroll bar only in a direction where the page is larger than the view.
#include "document/ScreenplayDocument.h"
#include "support/TestPaths.h"
#include "window/titlepage/TitlePageEditorModel.h"
#include "window/titlepage/TitlePageEditorView.h"
#include "window/titlepage/TitlePageWindows.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TitlePageScrollBars, AHorizontalBarOnlyWhenThePageIsWiderThanTheWindow)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    document.setInitialModel(QuirewellDocumentModel::blank(u"Night Owl"_s));
    QWidget* window = TitlePageWindows::make(document, nullptr);
    const auto cleanup = qScopeGuard([window] { delete window; });
    auto* editor = window->findChild<TitlePageEditorView*>();
    ASSERT_TRUE(editor);
    auto* scroll = editor->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();

    // At its own size and 100 % the page with its margins fits across but not down.
    ASSERT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    const QString folder = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + u"/title-page-window-no-empty-scroll-bar.png"_s));

    // Zoomed in, the page is wider than the window: now the bar is there.
    editor->model().setZoom(200);
    EXPECT_TRUE(QTest::qWaitFor([scroll] { return scroll->horizontalScrollBar()->isVisible(); }));
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
}
