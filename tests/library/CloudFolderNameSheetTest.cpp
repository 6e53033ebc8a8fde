/*
 * Drives the sheet that names a new or existing cloud folder while the test itself plays the
 * folder operation. ManualSubmit records the submitted name and keeps the save suspended until
 * answer() supplies an outcome, which lets a test look at the sheet in the middle of a save. A
 * save must therefore be started before answer() is called, and a second save needs its own
 * answer.
 */
#include "LibraryTestSupport.h"

#include "library/CloudFolderNameSheet.h"
#include "support/TestPaths.h"

#include <QCoro/QCoroFuture>
#include <QCoreApplication>
#include <QFuture>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A folder operation the test answers by hand.
struct ManualSubmit {
    QStringList names;
    // Filled by a submitted name and emptied by answer(), which requires a value here.
    std::optional<QPromise<CloudFolderChange>> pending;

    // The returned function captures this, so the ManualSubmit must be alive whenever the sheet
    // submits.
    CloudFolderNameSheet::Submit submit()
    {
        return [this](QString name) -> QCoro::Task<CloudFolderChange> {
            names.append(name);
            pending.emplace();
            pending->start();
            // The future is a local of the coroutine, and nothing after the co_await uses the
            // capture, so a save can still finish once the lambda is gone.
            QFuture<CloudFolderChange> answer = pending->future();
            co_return co_await answer;
        };
    }
    void answer(const CloudFolderChange& change)
    {
        // The promise is moved out and pending cleared first, because draining events resumes the
        // sheet's code, and a new submit may fill pending again.
        QPromise<CloudFolderChange> promise = std::move(*pending);
        pending.reset();
        promise.addResult(change);
        promise.finish();
        drainEvents();
    }
};

void savePicture(QWidget& widget, const QString& name)
{
    // Lets pending layout and show events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QwTest::artifactDir() + u"/"_s + name));
}

} // namespace

TEST(CloudFolderNameSheet, savesOnlyANameWithWordsAndKeepsItsFirst64Characters)
{
    ManualSubmit submit;
    int closed = 0;
    CloudFolderNameSheet sheet(CloudFolderNameSheet::Mode::create, QString(), submit.submit(), [&] { ++closed; });
    sheet.show();

    EXPECT_EQ(sheet.windowTitle(), u"New Folder"_s);
    EXPECT_EQ(sheet.saveButton()->text(), u"Create"_s);
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    QTest::keyClicks(sheet.nameField(), u" \t "_s);
    EXPECT_FALSE(sheet.canSave()) << "white space only is no name";
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    EXPECT_TRUE(submit.names.isEmpty()) << "Return in the field does nothing while the name can't be saved";

    sheet.nameField()->clear();
    // The accented letter is two UTF-16 units but one character to the reader, so the text has 100
    // units and 99 characters. The limit keeps 60 + 1 + 3 = 64 characters, which are 65 units;
    // counting units would lose the "c".
    const QString hundred = QString(u"x"_s).repeated(60) + u"\u00E9\u0301abcdefghij"_s + QString(u"y"_s).repeated(28);
    sheet.nameField()->insert(hundred); // a paste
    EXPECT_EQ(sheet.name(), hundred.left(60) + u"\u00E9\u0301abc"_s) << "64 user-perceived characters stay";
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    EXPECT_EQ(closed, 0);
}

TEST(CloudFolderNameSheet, aRefusedNameShowsItsMessageUntilTheNameChangesAndSuccessCloses)
{
    ManualSubmit submit;
    int closed = 0;
    // Made with new because WA_DeleteOnClose lets Qt delete the sheet once it closes.
    auto* sheet =
        new CloudFolderNameSheet(CloudFolderNameSheet::Mode::create, QString(), submit.submit(), [&] { ++closed; });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    QTest::keyClicks(sheet->nameField(), u"  Season   Two "_s);

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_EQ(submit.names, QStringList{u"  Season   Two "_s}) << "the name goes as typed";
    EXPECT_TRUE(sheet->isSaving());
    EXPECT_FALSE(sheet->saveButton()->isEnabled()) << "no second save while one runs";
    submit.answer(CloudFolderChange::duplicate());

    EXPECT_FALSE(sheet->isSaving());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->message(), u"A folder with that name already exists."_s);
    EXPECT_TRUE(sheet->messageLabel()->isVisible());
    EXPECT_EQ(sheet->messageLabel()->text(), u"A folder with that name already exists."_s);
    savePicture(*sheet, u"cloud-folder-name-sheet-duplicate.png"_s);

    QTest::keyClicks(sheet->nameField(), u"!"_s);
    EXPECT_EQ(sheet->message(), std::nullopt) << "an edit clears the message";
    EXPECT_FALSE(sheet->messageLabel()->isVisible());

    QPointer<CloudFolderNameSheet> watched(sheet);
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    // The sheet may be deleted by the time this returns, so the check after it reads a local
    // counter.
    submit.answer(CloudFolderChange::created(u"f-1"_s));
    EXPECT_EQ(closed, 1) << "created closes the sheet";
}

TEST(CloudFolderNameSheet, cancelClosesAtOnceWhileASaveRunsAndTheLateOutcomeShowsNowhere)
{
    ManualSubmit submit;
    int closed = 0;
    // The QPointer turns null when the sheet is deleted, so it can be tested after the close.
    QPointer<CloudFolderNameSheet> sheet =
        new CloudFolderNameSheet(CloudFolderNameSheet::Mode::rename, u"Drafts"_s, submit.submit(), [&] { ++closed; });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    EXPECT_EQ(sheet->windowTitle(), u"Rename Folder"_s);
    EXPECT_EQ(sheet->saveButton()->text(), u"Rename"_s);
    EXPECT_EQ(sheet->name(), u"Drafts"_s);

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // Closing merely schedules the deletion, so the deferred deletes are sent here, before the
    // late answer. The next check accepts a sheet that is gone or hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!sheet || !sheet->isVisible());

    // Cancelling left the promise pending, so the outcome arrives after the close and must not run
    // the closing callback again.
    submit.answer(CloudFolderChange::failed(u"That folder couldn\u2019t be saved. Try again in a moment."_s));
    EXPECT_EQ(closed, 1) << "the running save ends on its own";
}
