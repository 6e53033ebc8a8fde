// The status bar of a script window in the application as main assembles it: the icon group holds the
// full-screen button first, and the writing-sprint control only while the script can be edited, so that a
// reader, or a script frozen for its first share, cannot start a sprint. This desktop has no dictation
// service, so no dictation button shows.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayStatusBar.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace statusbar {

using namespace AppTest;

// The script as a member who may only read it sees it.
class ReadingSharedWindow final : public DocumentSharedWindow {
public:
    ReadingSharedWindow() { reading.update(NativeSharedAccess::Read, true, false); }
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return u"Live"_s; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    NativeSharedPolicyReading reading;
};

// The icon group's items on screen, left to right.
QList<QWidget*> shownIcons(const ScreenplayStatusBar& bar)
{
    QList<QWidget*> shown;
    for (QWidget* item : bar.iconGroup()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (item && item->isVisible())
            shown.append(item);
    }
    std::ranges::sort(shown, {}, [&](QWidget* item) { return item->mapTo(&bar, QPoint(0, 0)).x(); });
    return shown;
}

} // namespace statusbar

TEST(AssemblyStatusBar, TheSprintShowsOnlyWhileTheScriptCanBeEditedAndDictationNever)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocument* made = statusbar::newScreenplay(app);
    ASSERT_TRUE(made);
    ScreenplayDocumentWindow* window = statusbar::windowOf(*made);
    ASSERT_TRUE(window);
    window->resize(1000, 640);
    window->show();
    statusbar::settle();
    ScreenplayStatusBar* bar = window->screenplayStatusBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->sprintControl()) << "the application installs the sprints";
    // No dictation service here: no control offers it, under any name.
    EXPECT_FALSE(bar->dictationButton());
    for (const QWidget* item : window->findChildren<QWidget*>())
        EXPECT_NE(item->accessibleName(), u"Start Dictation"_s) << item->metaObject()->className();

    // The writer's own script: full screen first, then the sprint.
    const QList<QWidget*> editing{bar->fullScreenButton(), bar->sprintControl()};
    EXPECT_EQ(statusbar::shownIcons(*bar), editing);
    for (QWidget* item : editing)
        EXPECT_TRUE(bar->rect().contains(item->geometry().translated(item->parentWidget()->mapTo(bar, QPoint(0, 0)))))
            << "nothing clipped";
    ASSERT_TRUE(window->grab().save(statusbar::artifact(u"status-bar-editing.png"_s)));

    // Frozen for its first share: the full-screen button alone.
    made->freezes().setShareProgress(NativeShareProgress::sharing());
    statusbar::settle();
    ASSERT_FALSE(made->accessPolicy().canEdit);
    EXPECT_EQ(statusbar::shownIcons(*bar), QList<QWidget*>{bar->fullScreenButton()});
    made->freezes().setShareProgress(std::nullopt);
    statusbar::settle();
    EXPECT_EQ(statusbar::shownIcons(*bar), editing);

    // A member who may only read it: the full-screen button alone.
    SharedScriptStorage::moveIn(*made, std::make_shared<statusbar::ReadingSharedWindow>());
    statusbar::settle();
    ASSERT_FALSE(made->accessPolicy().canEdit);
    EXPECT_EQ(statusbar::shownIcons(*bar), QList<QWidget*>{bar->fullScreenButton()});
    EXPECT_TRUE(bar->fullScreenButton()->isVisible());
    ASSERT_TRUE(window->grab().save(statusbar::artifact(u"status-bar-reader.png"_s)));
    made->setStorage(nullptr);
    statusbar::settle();
    EXPECT_EQ(statusbar::shownIcons(*bar), editing);
}
