// The document's alerts: every answer takes its alert off the screen and frees the application.
#include "WindowTestDoubles.h"

#include "document/ScreenplayDocument.h"
#include "model/ScreenplayDocumentError.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "support/TaskWait.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace QwWindowTest;

namespace {

// Searches the application's top-level widgets, because the alerts object hands out no pointer to
// its box. A box that is closed but not yet deleted does not count, and null means that no alert
// shows.
QMessageBox* shownAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Matches the whole text exactly, so callers must pass the same typographic characters as the
// button carries: the ellipsis in "Save…" and the curly apostrophe in "Don’t Save".
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Clicks `answer` on the alert now showing and checks that it is gone at once.
void answer(const QString& text)
{
    // The click may delete the box, and the QPointer then turns null, so the check after the click
    // can still look at it.
    QPointer<QMessageBox> box = shownAlert();
    ASSERT_TRUE(box);
    QAbstractButton* button = buttonNamed(box, text);
    ASSERT_NE(button, nullptr) << text.toStdString();

    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_FALSE(box && box->isVisible()) << text.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing blocks the application any more";
}

TEST(DocumentAlerts, EveryAnswerClosesItsAlert)
{
    using SaveAnswer = ScreenplayDocumentPrompts::SaveAnswer;
    ScreenplayDocument document(documentServices());
    ScreenplayDocumentAlerts alerts;

    const std::pair<const char*, SaveAnswer> saveCases[] = {
        {"Save…", SaveAnswer::Save}, {"Don’t Save", SaveAnswer::DontSave}, {"Cancel", SaveAnswer::Cancel}};
    for (const auto& [text, expected] : saveCases) {
        // The task is kept and not waited for yet: it finishes on the click, so waiting first
        // would never end. answer() does not wait for an alert either, so the box must be up when
        // this call returns.
        auto asking = alerts.askToSaveChanges(document);
        answer(QString::fromUtf8(text));
        EXPECT_EQ(waitForTask(std::move(asking)), expected) << text;
    }

    for (const auto& [text, expected] : {std::pair{"Close", true}, std::pair{"Cancel", false}}) {
        auto asking = alerts.askToCloseAnyway(document);
        answer(QString::fromUtf8(text));
        EXPECT_EQ(waitForTask(std::move(asking)), expected) << text;
    }

    alerts.presentError(&document, ScreenplayDocumentError::writeFailed(u"/nowhere/x.qwg"_s, u"disk full"_s));
    answer(u"OK"_s);
    // Delivers the pending deleteLater() calls at once, without an event loop, so that the last
    // search runs after they have taken effect.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownAlert(), nullptr);
}

} // namespace
