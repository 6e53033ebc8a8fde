// A script file that does not open at launch (emptied, say, by a disk that filled up), in the application
// as main assembles it: the message names the file, the library comes up as at a launch with nothing to
// open, and when Earlier Versions keep copies of that file the message offers them.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellOpenRequest.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "layout/ScreenplayMeasure.h"
#include "library/LibraryWindow.h"
#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsWindow.h"
#include "recovery/ScreenplayStores.h"
#include "recovery/ScreenplayVersionStore.h"

#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace openfailure {

// Starts the assembled application with the path of a zero-byte script and follows what comes on
// screen from there. The helpers make the file and find the message, its buttons and the Earlier
// Versions window by scanning the widgets on screen. The tests poll those finders, because the
// message and windows may appear some time after the call that causes them. The first test
// dismisses the message; the second records a version before launching and follows the message's
// extra button through to an open copy. The limit is in milliseconds, and a wait ends as soon as
// its condition holds.
constexpr int Wait = 30'000;

// Opening for writing creates the file with no bytes, and the QFile closes it when the function
// returns. The path is good only while `folder` lives, since a QTemporaryDir removes its contents
// when destroyed.
QString emptyFile(const QTemporaryDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
}

// Serves both as the condition of a wait and as the way to fetch the box. A box that is hidden but
// not yet deleted counts as gone, so null means no message is on screen.
QMessageBox* visibleMessage()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// Sorted because a message box orders its buttons by the platform's convention. Expected lists
// must be in sorted order too: "Browse Earlier Versions…" comes before "OK".
QStringList buttonsOf(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

// The whole text has to match, including the single "…" character. Null when no button reads so.
QPushButton* buttonNamed(const QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

EarlierVersionsWindow* visibleVersionsWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<EarlierVersionsWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// What the writer sees: the library with the message in front of it.
void savePicture(QuirewellApp& app, QMessageBox& box, const QString& name)
{
    QPixmap seen = app.libraryWindow().grab();
    const QPixmap message = box.grab();
    QPainter painter(&seen);
    // Centred across, with a third of the spare height above: a message 300 high on a library 900
    // high starts at 200.
    painter.drawPixmap((seen.width() - message.width()) / 2, (seen.height() - message.height()) / 3, message);
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    EXPECT_TRUE(seen.save(QwTest::artifactDir() + u"/"_s + name + u".png"_s));
    EXPECT_TRUE(message.save(QwTest::artifactDir() + u"/"_s + name + u"-message.png"_s));
}

TEST(AssemblyOpenFailureLaunchTest, AnEmptyScriptAtLaunchLeavesTheLibraryAndAMessageNamingIt)
{
    // Declared before the assembly, so it is destroyed after it: the file exists for as long as
    // the application runs.
    QTemporaryDir folder;
    const QString path = emptyFile(folder, u"Pilot.qwg"_s);
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.app();

    app.launch(QuirewellOpenRequest{{QUrl::fromLocalFile(path)}});

    // Stops the test here on a timeout, since the box is dereferenced next.
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleMessage() != nullptr; }, Wait));
    QMessageBox* box = visibleMessage();
    EXPECT_EQ(box->text(), u"The file “Pilot.qwg” couldn’t be opened because it isn’t in the correct format."_s);
    EXPECT_EQ(buttonsOf(*box), QStringList{u"OK"_s}) << "no version of it is kept: nothing else is offered";
    EXPECT_TRUE(app.libraryWindow().isVisible());
    // The failed open leaves no document behind in the controller.
    EXPECT_TRUE(AppTest::objects().documents().controller().documents().isEmpty());
    savePicture(app, *box, u"open-failure-at-launch"_s);

    box->button(QMessageBox::Ok)->click();
    // Looks for a message afresh instead of asking `box`, which may be deleted once it is
    // dismissed.
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleMessage() == nullptr; }, Wait)) << "the message stays after OK";
    EXPECT_TRUE(app.libraryWindow().isVisible());
    // Dismissing the message with no script open must not ask the application to quit.
    EXPECT_EQ(assembly.quitRequests(), 0);
}

TEST(AssemblyOpenFailureLaunchTest, TheMessageOffersTheEarlierVersionsKeptForThatFile)
{
    QTemporaryDir folder;
    const QString path = emptyFile(folder, u"Lighthouse.qwg"_s);
    // The version a save kept of that file before the file was emptied.
    QuirewellDocumentModel saved = QuirewellDocumentModel::blank(u"Lighthouse"_s);
    // These two elements are compared with the opened copy's at the end.
    saved.elements = {ScreenplayElement(1, u"scene"_s, u"INT. LIGHTHOUSE - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"The keeper climbs the stairs."_s)};
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.app();
    const std::shared_ptr<ScreenplayVersionStore> versions = AppTest::objects().stores().versions;
    // Kept under the same path the launch is given, and before the launch, so that the version
    // exists when the message is built.
    versions->record(saved, ScreenplayVersion::Kind::Saved, u"Lighthouse"_s, path, QDateTime::currentDateTimeUtc());
    versions->flush();

    app.launch(QuirewellOpenRequest{{QUrl::fromLocalFile(path)}});

    ASSERT_TRUE(QTest::qWaitFor([] { return visibleMessage() != nullptr; }, Wait));
    QMessageBox* box = visibleMessage();
    EXPECT_EQ(box->text(), u"The file “Lighthouse.qwg” couldn’t be opened because it isn’t in the correct format."_s);
    EXPECT_EQ(buttonsOf(*box), (QStringList{u"Browse Earlier Versions…"_s, u"OK"_s}));
    EXPECT_TRUE(app.libraryWindow().isVisible());
    savePicture(app, *box, u"open-failure-earlier-versions"_s);

    buttonNamed(*box, u"Browse Earlier Versions…"_s)->click();

    ASSERT_TRUE(QTest::qWaitFor([] { return visibleVersionsWindow() != nullptr; }, Wait));
    EXPECT_EQ(visibleMessage(), nullptr) << "the message stays behind the Earlier Versions window";
    // Becomes null when the window is deleted, which the last check relies on.
    QPointer<EarlierVersionsWindow> window = visibleVersionsWindow();
    EXPECT_EQ(window->windowTitle(), u"Earlier Versions — Lighthouse.qwg"_s);
    EarlierVersionsModel* model = window->model();
    // No row is selected by the test: a preview arriving shows that the model has already chosen a
    // version, the one opened as a copy below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->preview().has_value(); }, Wait));
    ASSERT_EQ(model->versions().size(), 1);
    EXPECT_EQ(model->versions().first().documentID, saved.id);
    EXPECT_FALSE(model->canRestore()) << "nothing is put back into a file that does not read";
    ASSERT_TRUE(model->canOpenCopy());
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/open-failure-earlier-versions-window.png"_s));

    model->openSelectedAsCopy();

    ScreenplayDocumentController& documents = AppTest::objects().documents().controller();
    // The launch opened no document, so the count goes from 0 to 1 with the copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.documents().size() == 1; }, Wait));
    const ScreenplayDocument* copy = documents.documents().first();
    EXPECT_EQ(copy->model().elements, saved.elements);
    EXPECT_TRUE(copy->filePath().isEmpty()) << "the copy is a new script; the emptied file stays as it is";
    EXPECT_TRUE(copy->isEdited());
    window->close();
    // Hiding the window is not enough to pass: the pointer clears only when the window is
    // destroyed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, Wait)) << "the window goes when it is closed";
}

} // namespace openfailure
