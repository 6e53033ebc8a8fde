/*
 * Checks the alert shown before a cloud folder is deleted, the sidebar label for folders and the
 * tags that identify library sources. Each alert is opened without blocking, answered by a click
 * or a key, and then asked through confirmed() what was decided. It has to outlive its own closing
 * for that, so the tests hold it in a unique_ptr.
 */
#include "LibraryTestSupport.h"

#include "library/CloudFolderConfirmation.h"
#include "library/CloudFolderSidebarLabel.h"
#include "library/LibrarySource.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A picture that can't be saved is a non-fatal failure, so the remaining checks still run.
void cloudFolderViewsSavePicture(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QwTest::artifactDir() + u"/"_s + name));
}

} // namespace

TEST(CloudFolderConfirmation, asksBeforeDeletingAndOnlyTheFirstButtonDeletes)
{
    // Each answer gets a fresh alert, so the second result can't be left over from the first.
    for (const bool deletes : {true, false}) {
        std::unique_ptr<QMessageBox> alert(CloudFolderConfirmation::deleting(u"Scenes"_s));
        EXPECT_EQ(alert->text(), u"Delete \u201CScenes\u201D?"_s);
        EXPECT_EQ(alert->informativeText(), u"Scripts inside move to Unfiled."_s);
        const QList<QAbstractButton*> buttons = alert->buttons();
        ASSERT_EQ(buttons.size(), 2);
        QStringList titles;
        for (QAbstractButton* button : buttons)
            titles.append(button->text());
        // Titles are looked up regardless of position, since QMessageBox orders its buttons by
        // platform style.
        EXPECT_TRUE(titles.contains(u"Delete"_s) && titles.contains(u"Cancel"_s));
        EXPECT_FALSE(alert->iconPixmap().isNull());
        // Unlike exec(), open() returns at once, which lets the test press the buttons itself.
        alert->open();
        if (deletes)
            cloudFolderViewsSavePicture(*alert, u"cloud-folder-delete-alert.png"_s);

        for (QAbstractButton* button : buttons) {
            if (button->text() == (deletes ? u"Delete"_s : u"Cancel"_s))
                button->click();
        }
        EXPECT_FALSE(alert->isVisible()) << "an answer closes the alert";
        EXPECT_EQ(CloudFolderConfirmation::confirmed(*alert), deletes);
    }
    std::unique_ptr<QMessageBox> escaped(CloudFolderConfirmation::deleting(u"Scenes"_s));
    escaped->open();
    // Escape closes the alert without a click on either button and must count as a refusal.
    QTest::keyClick(escaped.get(), Qt::Key_Escape);
    EXPECT_FALSE(escaped->isVisible());
    EXPECT_FALSE(CloudFolderConfirmation::confirmed(*escaped));
}

TEST(CloudFolderConfirmation, returnAnswersCancelSoThatOnlyADeliberateDeleteDeletes)
{
    std::unique_ptr<QMessageBox> alert(CloudFolderConfirmation::deleting(u"Scenes"_s));
    alert->open();
    QCoreApplication::processEvents();
    ASSERT_TRUE(alert->defaultButton());
    EXPECT_EQ(alert->defaultButton()->text(), u"Cancel"_s) << "the default button, drawn as such";
    cloudFolderViewsSavePicture(*alert, u"cloud-folder-delete-alert-default.png"_s);

    // The key goes to the alert and not to a button, so the default button decides the answer.
    QTest::keyClick(alert.get(), Qt::Key_Return);

    EXPECT_FALSE(alert->isVisible()) << "Return answers the alert";
    EXPECT_FALSE(CloudFolderConfirmation::confirmed(*alert)) << "and deletes nothing";
}

TEST(CloudFolderSidebarLabel, showsTitleSymbolAndCountMutedWhenAsked)
{
    CloudFolderSidebarLabel label(u"Locked folder"_s, u"lock"_s, 3, true);
    EXPECT_EQ(label.titleLabel()->text(), u"Locked folder"_s);
    EXPECT_EQ(label.badge()->text(), u"3"_s);
    EXPECT_TRUE(label.isMuted());
    // Muting is seen as a difference from the label's own text colour, so the check holds under
    // any theme whose muted colour differs; unmuting must bring back the same colour.
    EXPECT_NE(label.titleLabel()->palette().color(QPalette::WindowText), label.palette().color(QPalette::WindowText));
    label.setMuted(false);
    EXPECT_EQ(label.titleLabel()->palette().color(QPalette::WindowText), label.palette().color(QPalette::WindowText));
}

TEST(LibrarySource, sourcesRoundTripThroughTheirTags)
{
    // The folder id "a:b" contains a colon, so a tag must bring back the whole id and not just one
    // side of it.
    for (const LibrarySource& source : {LibrarySource::local(), LibrarySource::cloud(), LibrarySource::unfiled(),
                                        LibrarySource::folder(u"a:b"_s), LibrarySource::sharedWithYou()})
        EXPECT_EQ(LibrarySource::fromTag(source.tag()), source);
    // An unknown tag gives an empty optional, not some default source.
    EXPECT_EQ(LibrarySource::fromTag(u"elsewhere"_s), std::nullopt);
    EXPECT_NE(LibrarySource::folder(u"a"_s), LibrarySource::folder(u"b"_s));
    EXPECT_TRUE(LibrarySource::folder(u"a"_s).isCloud());
    // The shared source doesn't count as cloud, whereas a single folder does.
    EXPECT_FALSE(LibrarySource::sharedWithYou().isCloud());
}
