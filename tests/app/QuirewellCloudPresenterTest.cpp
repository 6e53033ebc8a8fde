/*
 * Checks how the cloud presenter shows an alert and a save panel and reports the answer through a
 * callback. Each test queues a zero timer before it calls the presenter; when events run, the
 * timer finds the visible dialog among the top-level widgets and clicks or rejects it. The
 * callback writes into locals of the test, which are compared after events have been processed,
 * along with a check that the dialog is no longer visible.
 */
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Returns the first visible top-level dialog of the type, or null. Hidden ones are passed over, so
// a dialog that has closed but is not yet deleted counts as gone.
template<typename Dialog> Dialog* shownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Answers the alert that the presenter is about to show by clicking the button with the given title.
void clickWhenShown(const QString& title, QString& shownText)
{
    // The title is copied, but the text is written through a reference, so the caller's string
    // must outlive the timer. A failed ASSERT leaves just this lambda, and the test itself runs
    // on.
    QTimer::singleShot(0, [title, &shownText] {
        QMessageBox* box = shownDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        box->grab().save(QwTest::artifactDir() + QStringLiteral("/cloud-alert.png"));
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == title)
                button->click();
        }
    });
}

} // namespace

TEST(QuirewellCloudPresenter, EachAlertButtonAnswersAsItsTitleSaysAndTheAlertCloses)
{
    const NativeCloudAlert alert{QStringLiteral("Move “Pilot” to Quirewell Cloud?"),
                                 QStringLiteral("It saves itself."),
                                 QStringLiteral("icloud"),
                                 {QStringLiteral("Move"), QStringLiteral("Cancel")}};
    struct Case {
        QString button;
        bool confirmed;
    };
    for (const Case& answer : {Case{QStringLiteral("Move"), true}, Case{QStringLiteral("Cancel"), false}}) {
        QuirewellDocuments documents;
        QuirewellCloudSync presenter{{.documents = documents}};
        std::optional<bool> answered;
        QString shownText;
        clickWhenShown(answer.button, shownText);
        presenter.present(alert, nullptr, [&answered](bool confirmed) { answered = confirmed; });
        // Gives the queued timer a turn in case present() returned before the alert was answered.
        QApplication::processEvents();
        EXPECT_EQ(shownText, alert.message) << answer.button.toStdString();
        EXPECT_EQ(answered, answer.confirmed) << answer.button.toStdString();
        EXPECT_EQ(shownDialog<QMessageBox>(), nullptr) << answer.button.toStdString();
    }
}

TEST(QuirewellCloudPresenter, ACancelledSavePanelChoosesNothingAndCloses)
{
    QuirewellDocuments documents;
    QuirewellCloudSync presenter{{.documents = documents}};
    const NativeCloudSavePanel panel{QStringLiteral("Pilot.qwg"), QwTest::artifactDir(),
                                     QStringLiteral("Choose where to keep “Pilot” on this computer."),
                                     QStringLiteral("Move Here")};
    bool called = false;
    // Starts with a value, so that the comparison with nullopt below cannot pass unless the
    // callback has run.
    std::optional<QString> chosen = QStringLiteral("unset");
    QTimer::singleShot(0, [] {
        QFileDialog* dialog = shownDialog<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->grab().save(QwTest::artifactDir() + QStringLiteral("/cloud-save-panel.png"));
        dialog->reject();
    });
    presenter.chooseSaveLocation(panel, nullptr, [&](std::optional<QString> path) {
        called = true;
        chosen = std::move(path);
    });
    QApplication::processEvents();
    EXPECT_TRUE(called);
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_EQ(shownDialog<QFileDialog>(), nullptr);
}
