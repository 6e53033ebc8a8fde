// A writer double-clicks a library row, in the application as main assembles it. Rows open on a single
// click, so the window opens under the pointer while the second click of the double click is still
// coming: that click must not reach the script (there it selected a word), however long the opening kept
// the application busy and however far the hand drifted within the desktop's double-click distance.
// The clicks go in as the window system hands them to Qt (press, release, press, release, with the
// desktop's times), so Qt itself makes the double click the script window would get.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellWindowActions.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "document/NativeCloudSyncPreferences.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "library/CloudLibraryView.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryPane.h"
#include "library/LocalLibraryView.h"
#include "recovery/AutosavePreferences.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListView>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace librarydoubleclick {

using namespace AppTest;

constexpr int Wait = 30'000;

// The visible script window of the open script with that id.
ScreenplayDocumentWindow* shownWindowOf(const QString& id)
{
    for (ScreenplayDocument* document : documents().documents()) {
        if (document->model().id != id)
            continue;
        for (QObject* window : document->windows().main())
            if (auto* script = qobject_cast<ScreenplayDocumentWindow*>(window); script && script->isVisible())
                return script;
    }
    return nullptr;
}

// A mouse event as the window system hands it to Qt, at a point on the screen and a time of the desktop's.
void deliver(QWidget& window, QEvent::Type type, QPoint global, Qt::MouseButtons buttons, ulong time)
{
    QWindow* handle = window.windowHandle();
    const QPointF local = handle->mapFromGlobal(global);
    qt_handleMouseEvent(handle, local, QPointF(global), buttons, Qt::LeftButton, type, Qt::NoModifier, int(time));
}

// Where on the screen a letter of the script lies: the middle of the character at `position`.
QPoint onScreen(ScreenplayTextView& text, int position)
{
    const ScreenplayTextRange kept = text.selectedRange();
    text.setSelectedRange({position, 0});
    const QRectF caret = text.selectedRangeRect();
    text.setSelectedRange(kept);
    const QPointF pixel = (caret.center() + QPointF(4, 0)) * text.scale();
    return text.viewport()->mapToGlobal(pixel.toPoint());
}

} // namespace librarydoubleclick

TEST(AssemblyLibraryDoubleClick, TheSecondClickStaysOutOfTheScriptTheRowOpens)
{
    using namespace librarydoubleclick;
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(assembly.setUpEncryption());
    app.assembly().autosavePreferences().completeOnboarding(true, 15);

    // One script in the cloud and one on this computer, both with words to select, both closed.
    const QString words = u"The kettle screams across the empty kitchen."_s;
    QList<QString> ids;
    for (const bool cloud : {true, false}) {
        AppTest::objects().cloudSyncPreferences().setNewScriptsUseAutoSave(cloud);
        ScreenplayDocument* script = newScreenplay(app);
        ASSERT_TRUE(script);
        ASSERT_EQ(script->storage() == NativeScriptStorage::Cloud, cloud);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindowOf(script->model().id) != nullptr; }, Wait));
        ScreenplayDocumentWindow* window = shownWindowOf(script->model().id);
        ScreenplayTextView* text = window->editor()->textView();
        text->setSelectedRange({0, 0});
        QTest::keyClicks(text, words);
        const QString id = script->model().id;
        ids.append(id);
        if (cloud) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !service.keptRevisions(assembly.userId(), id).isEmpty(); }, Wait));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const CloudLibraryRow& row : AppTest::objects().cloudSync().cloudLibrary().rows())
                        if (row.document.id == id && row.content.words > 0)
                            return true;
                    return false;
                },
                Wait));
        } else {
            // Saved in place, as auto-save does, so that closing asks nothing.
            ASSERT_TRUE(TaskWait::waitForTask(script->autosave()).has_value());
            ASSERT_FALSE(script->isEdited());
        }
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindowOf(id) == nullptr; }, Wait));
    }

    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library);
    LocalLibraryView& view = library->view();
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();

    struct Case {
        const char* what;
        bool cloud; // the Quirewell Cloud list, or Recent with the file on this computer
        bool busy;  // the opening kept the application busy past the double-click time
        int drift;  // pixels the hand moved, right and down, between the two clicks
    };
    const Case cases[] = {
        {"cloud row, the opening kept the application busy", true, true, 0},
        {"cloud row, the hand drifted diagonally", true, false, distance},
        {"Recent row of a file, the opening kept the application busy", false, true, 0},
        {"Recent row of a file, the hand drifted diagonally", false, false, distance},
    };
    ulong clock = 1'000'000;
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = ids[c.cloud ? 0 : 1];
        library->resize(1000, 640);
        library->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(library));
        view.select(c.cloud ? LibrarySource::cloud() : LibrarySource::local());
        QListView* rows = c.cloud ? view.cloudPane()->list() : view.localPane()->list();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows->isVisible() && rows->model()->rowCount() > 0; }, Wait));
        const QPoint pointer = rows->viewport()->mapToGlobal(rows->visualRect(rows->model()->index(0, 0)).center());

        // The first click opens the row.
        clock += 10 * interval;
        const ulong start = clock;
        deliver(*library, QEvent::MouseButtonPress, pointer, Qt::LeftButton, start);
        deliver(*library, QEvent::MouseButtonRelease, pointer, Qt::NoButton, start + 60);
        QElapsedTimer sinceRelease;
        sinceRelease.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindowOf(id) != nullptr; }, Wait));
        ScreenplayDocumentWindow* window = shownWindowOf(id);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ScreenplayTextView* text = window->editor()->textView();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return text->toPlainText().contains(u"kettle"_s, Qt::CaseInsensitive); }, Wait));
        // The window opened under the pointer, with "screams" right there.
        const int word = int(text->toPlainText().indexOf(u"screams"_s, 0, Qt::CaseInsensitive)) + 2;
        const QPoint under = pointer + QPoint(c.drift, c.drift);
        window->move(window->pos() + under - onScreen(*text, word));
        QCoreApplication::processEvents();
        ASSERT_EQ(QGuiApplication::topLevelAt(under), window->windowHandle());
        const ScreenplayTextRange placed = text->selectedRange();
        if (c.busy) {
            // Opening the script held the main thread, so the second click is handled late, though the
            // desktop stamped it on time.
            QDeadlineTimer held(qint64(3 * interval) - sinceRelease.elapsed());
            while (!held.hasExpired()) {}
            QCoreApplication::processEvents();
        }

        // The second click of the double click, on time, lands in the script.
        deliver(*window, QEvent::MouseButtonPress, under, Qt::LeftButton, start + 150);
        deliver(*window, QEvent::MouseButtonRelease, under, Qt::NoButton, start + 210);
        QCoreApplication::processEvents();

        EXPECT_EQ(text->selectedRange().length, 0) << "selected: " << text->textCursor().selectedText().toStdString();
        EXPECT_EQ(text->selectedRange().location, placed.location) << "the caret stays where the window put it";
        EXPECT_TRUE(window->grab().save(artifact(u"library-double-click-%1.png"_s.arg(++shot))));

        // Her own double click there, later, selects the word as ever.
        clock = start + 210 + 2 * interval;
        deliver(*window, QEvent::MouseButtonPress, under, Qt::LeftButton, clock);
        deliver(*window, QEvent::MouseButtonRelease, under, Qt::NoButton, clock + 40);
        deliver(*window, QEvent::MouseButtonPress, under, Qt::LeftButton, clock + 120);
        deliver(*window, QEvent::MouseButtonRelease, under, Qt::NoButton, clock + 160);
        QCoreApplication::processEvents();
        EXPECT_EQ(text->textCursor().selectedText().toLower(), u"screams"_s);

        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindowOf(id) == nullptr; }, Wait));
    }
}
