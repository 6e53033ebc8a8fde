/*
 * Runs the open panel for real and answers it from within the event loop. chooseScriptFile() gives
 * its result only once the dialog has been accepted or rejected, so a test first arms a polling
 * timer with the answer and then makes the call. The start folder lives behind the static
 * functions of FileDialogFolder, so it is set before the first panel and reset at the end.
 */
#include "library/LocalLibrarySystemDesktop.h"
#include "platform/FileDialogFolder.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Answers the open panel once it shows: `answer` sees it and picks a file or cancels.
void whenThePanelShows(std::function<void(QFileDialog&)> answer)
{
    auto* poll = new QTimer();
    poll->setInterval(0);
    // The closure keeps its own copy of `answer`, so it outlives this function. Locals that
    // `answer` captured by reference must still exist when the panel shows.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            if (dialog && dialog->objectName() == u"openPanel"_s && dialog->isVisible()) {
                // Stopped first, so that an event loop run by `answer` cannot fire the poll again.
                // deleteLater() is needed because the timer owns the closure that is running now.
                poll->stop();
                poll->deleteLater();
                answer(*dialog);
                return;
            }
        }
    });
    poll->start();
}

// Whether an open panel is still on screen.
bool panelShown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QFileDialog*>(window) && window->isVisible())
            return true;
    return false;
}

} // namespace

TEST(OpenPanel, IsTitledOpenWithItsSentenceAndStartsInTheScreenplayFolderThenTheLastOne)
{
    QTemporaryDir folder;
    const QString screenplays = folder.filePath(u"Screenplays"_s);
    const QString drafts = folder.filePath(u"Drafts"_s);
    ASSERT_TRUE(QDir().mkpath(screenplays));
    ASSERT_TRUE(QDir().mkpath(drafts));
    // The script lies in Drafts, not in the folder set below, so the second panel can show that
    // the start folder moved.
    QFile script(QDir(drafts).filePath(u"Pilot.fountain"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("INT. KITCHEN - NIGHT\n");
    script.close();
    FileDialogFolder::setScreenplayFolder(screenplays);
    LocalLibrarySystemDesktop desktop;

    QString startedIn;
    whenThePanelShows([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"Open"_s);
        startedIn = dialog.directory().absolutePath();
        auto* message = dialog.findChild<QLabel*>(u"panelMessage"_s);
        EXPECT_TRUE(message && message->isVisible());
        if (message) {
            EXPECT_EQ(message->text(), u"Open a Quirewell, Final Draft, Fountain, PDF, or Word script."_s);
            // The sentence reads whole: its lines fit the room the panel gives it.
            EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        }
        EXPECT_TRUE(dialog.grab().save(QwTest::artifactDir() + u"/open-panel.png"_s));
        dialog.selectFile(script.fileName());
        // QFileDialog makes accept() protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(desktop.chooseScriptFile(), QFileInfo(script.fileName()).absoluteFilePath());
    EXPECT_EQ(startedIn, screenplays);
    EXPECT_FALSE(panelShown()) << "gone once a file was chosen";

    whenThePanelShows([&](QFileDialog& dialog) {
        startedIn = dialog.directory().absolutePath();
        dialog.reject();
    });
    // Cancelling gives nullopt, not an empty path, and the panel now starts in Drafts, where the
    // last file was chosen.
    EXPECT_EQ(desktop.chooseScriptFile(), std::nullopt);
    EXPECT_EQ(startedIn, drafts);
    EXPECT_FALSE(panelShown()) << "gone once cancelled";
    FileDialogFolder::reset();
}
