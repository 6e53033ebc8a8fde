/*
 * Checks the recovery kit as a reader would get it: the PDF is made, parsed again with Poppler and
 * judged by its text, page size and rendered pixels. The save and print tests start from a plain
 * window, find the dialog among its children and answer it in code, then look at the file that
 * results. The fixture fixes the default locale because the date line is written in it. Some tests
 * also leave a PDF or picture in the artifact directory for people to look at.
 */
#include "crypto_screens/NativeRecoveryKit.h"
#include "crypto_screens/RecoveryKitPage.h"
#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString recoveryKitKey = QStringLiteral("7K2Q-FM9X-WA3T-HB6N-R4DC-8VJE-P0SY");
const QDateTime june3 = QDateTime(QDate(2026, 6, 3), QTime(9, 30));

// Gives null when the bytes can't be parsed as a PDF, so callers assert on the result before using
// it.
std::unique_ptr<Poppler::Document> open(const QByteArray& pdf)
{
    return Poppler::Document::loadFromData(pdf);
}

// The page's text lines, trimmed, as a reader copies them.
QStringList lines(Poppler::Document& document)
{
    QStringList result;
    // An empty rectangle asks Poppler for the text of the whole page. Only the first page is read,
    // so the document must have one.
    for (const QString& line : document.page(0)->text(QRectF()).split(u'\n'))
        result << line.trimmed();
    return result;
}

// A dark desktop: window and text colours swapped, as a dark appearance gives them.
class DarkPalette {
public:
    // The current palette is saved before the dark one is set and put back by the destructor, so
    // later tests get it back even when a failed assertion leaves the test early.
    DarkPalette()
        : m_saved(QApplication::palette())
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// Dates are compared as English text, so the default locale is fixed before each test and returned
// to the system's afterwards, including after a test that changes it.
class RecoveryKit : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

} // namespace

TEST_F(RecoveryKit, isOneLetterPageWithTheKeyOnOneLine)
{
    const QByteArray pdf = NativeRecoveryKit::pdf(recoveryKitKey, QStringLiteral("writer@example.com"), june3);

    auto document = open(pdf);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 1);
    auto page = document->page(0);
    // US Letter in points: 8.5 × 72 = 612 and 11 × 72 = 792.
    EXPECT_EQ(page->pageSizeF(), QSizeF(612, 792));
    const QStringList text = lines(*document);
    // The list is searched for a whole line, so a key wrapped onto two lines, or sharing its line
    // with other text, would fail.
    EXPECT_TRUE(text.contains(recoveryKitKey)) << text.join(u'|').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("For writer@example.com")));
    EXPECT_TRUE(text.contains(QStringLiteral("Made on June 3, 2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Quirewell Recovery Kit")));
    EXPECT_TRUE(text.contains(QStringLiteral("quirewellapp.com")));
    QFile out(QwTest::artifactDir() + "/recovery-kit.pdf");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
}

TEST_F(RecoveryKit, namesNoUnlockMethodThisComputerLacks)
{
    // Neither passkeys nor a keyring that travels between computers exist here, so the kit's first
    // paragraph ends with approving from another device.
    auto document = open(NativeRecoveryKit::pdf(recoveryKitKey, QStringLiteral("writer@example.com"), june3));
    ASSERT_TRUE(document);
    // Lines are joined with spaces so that a phrase is found even where the page wraps it.
    const QString text = lines(*document).join(u' ');
    EXPECT_FALSE(text.contains(QStringLiteral("iCloud"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("passkey"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("if you can't approve it from one you already use.")))
        << text.toStdString();
}

TEST_F(RecoveryKit, anEmptyAddressLeavesForWithNothingAfterIt)
{
    auto document = open(NativeRecoveryKit::pdf(recoveryKitKey, {}, june3));

    ASSERT_TRUE(document);
    // The lines are trimmed, so a space left after the word makes no difference here.
    EXPECT_TRUE(lines(*document).contains(QStringLiteral("For")));
}

TEST_F(RecoveryKit, isBlackOnWhiteEvenUnderADarkPalette)
{
    // Has to live until the PDF is made, since the palette is restored when it goes out of scope.
    const DarkPalette dark;

    auto document = open(NativeRecoveryKit::pdf(recoveryKitKey, QStringLiteral("writer@example.com"), june3));
    ASSERT_TRUE(document);
    // At 144 dots per inch a point becomes two pixels, so the 612 × 792 page gives an image of
    // 1224 × 1584.
    const QImage image = document->page(0)->renderToImage(144, 144);

    ASSERT_FALSE(image.isNull());
    image.save(QwTest::artifactDir() + "/recovery-kit-dark-desktop.png");
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 4), QColor(Qt::white));
    // White at two edges would also hold for a blank page or white text. The darkest pixel, on a
    // scale from 0 for black to 255 for white, must be below 40, so dark ink is really there.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    EXPECT_LT(darkest, 40);
}

// Three outcomes are checked: empty content is refused and leaves the earlier file as it was, a
// missing folder is an error and is not created, and valid content replaces the earlier file
// completely.
TEST_F(RecoveryKit, writesAtomicallyAndRefusesAnEmptyKit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quirewell Recovery Kit.pdf");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the earlier kit");
    old.close();

    const auto refused = NativeRecoveryKit::write({}, path);

    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The recovery kit couldn't be made.");
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the earlier kit");

    EXPECT_FALSE(NativeRecoveryKit::write("%PDF-1.4", dir.filePath("missing/folder/kit.pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/folder/kit.pdf")));
    EXPECT_TRUE(NativeRecoveryKit::write("%PDF-1.4", path));
    // Closed and opened again by path, because a handle from before the replacement could still
    // read the earlier file.
    kept.close();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "%PDF-1.4");
}

TEST_F(RecoveryKit, saveProposesTheKitsNameAndWritesWhereTheWriterConfirms)
{
    QTemporaryDir dir;
    QWidget window;
    window.show();

    // Returns while the dialog is still open, which is why the test can find it and answer it
    // afterwards.
    NativeRecoveryKit::save(recoveryKitKey, QStringLiteral("writer@example.com"), &window);
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->selectedMimeTypeFilter(), "application/pdf");
    EXPECT_EQ(dialog->mimeTypeFilters(), QStringList{"application/pdf"});
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/Quirewell Recovery Kit.pdf"));
    dialog->setDirectory(dir.path());
    dialog->selectFile(dir.filePath(NativeRecoveryKit::proposedFileName()));
    // QFileDialog's accept is a protected slot, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    QTest::qWait(0);

    QFile saved(dir.filePath("Quirewell Recovery Kit.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    auto document = open(saved.readAll());
    ASSERT_TRUE(document);
    EXPECT_TRUE(lines(*document).contains(recoveryKitKey));
    // Passes whether the dialog has been deleted or only hidden.
    EXPECT_FALSE(window.findChild<QFileDialog*>() && window.findChild<QFileDialog*>()->isVisible());
}

TEST_F(RecoveryKit, eachAnswerToTheSaveAndPrintDialogsClosesThem)
{
    QTemporaryDir dir;
    QWidget window;
    window.show();

    // Cancel writes nothing and the dialog is gone.
    NativeRecoveryKit::save(recoveryKitKey, {}, &window);
    // A QPointer turns null when its dialog is deleted, so the checks after the event loop has run
    // can accept either a deleted or a hidden dialog.
    QPointer<QFileDialog> saving = window.findChild<QFileDialog*>();
    ASSERT_TRUE(saving && saving->isVisible());
    saving->setDirectory(dir.path());
    saving->reject();
    QTest::qWait(0);
    EXPECT_TRUE(!saving || !saving->isVisible());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // A place that cannot be written: the alert says so, and OK closes it.
    NativeRecoveryKit::save(recoveryKitKey, {}, &window);
    saving = window.findChild<QFileDialog*>();
    ASSERT_TRUE(saving);
    // The signal is emitted by hand so that a path in a missing folder reaches the save step
    // without passing the dialog's own checks. Rejecting then closes the dialog and leaves the
    // alert as the one to answer.
    Q_EMIT saving->fileSelected(dir.filePath(QStringLiteral("missing/Kit.pdf")));
    saving->reject();
    QTest::qWait(0);
    EXPECT_TRUE(!saving || !saving->isVisible());
    QPointer<QMessageBox> alert = window.findChild<QMessageBox*>();
    ASSERT_TRUE(alert && alert->isVisible());
    EXPECT_EQ(alert->text(), "The recovery kit couldn't be saved.");
    alert->button(QMessageBox::Ok)->click();
    QTest::qWait(0);
    EXPECT_TRUE(!alert || !alert->isVisible());

    // Cancel in the print dialog prints nothing and the dialog is gone.
    NativeRecoveryKit::print(recoveryKitKey, {}, &window);
    QPointer<QPrintDialog> printing = window.findChild<QPrintDialog*>();
    ASSERT_TRUE(printing && printing->isVisible());
    printing->reject();
    QTest::qWait(0);
    EXPECT_TRUE(!printing || !printing->isVisible());
}

TEST_F(RecoveryKit, theDateIsTheDayOfSavingInTheWritersLocale)
{
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((RecoveryKitPage{recoveryKitKey, {}, june3}.madeLine()), "Made on June 3, 2026");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The same values give another date text once the default locale changes, so the locale is
    // read when the line is made. Only the date follows it; "Made on" stays English.
    EXPECT_EQ((RecoveryKitPage{recoveryKitKey, {}, june3}.madeLine()), "Made on 3. Juni 2026");
}

TEST_F(RecoveryKit, printRunsWindowModalAndPrintsTheSamePage)
{
    QTemporaryDir dir;
    QWidget window;
    window.show();

    NativeRecoveryKit::print(recoveryKitKey, QStringLiteral("writer@example.com"), &window);
    auto* dialog = window.findChild<QPrintDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->printer()->docName(), "Quirewell Recovery Kit");
    // Output goes to a PDF in the temporary folder, so no printer is needed. This has to be set
    // before the dialog is accepted, because that signal starts the printing.
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(dir.filePath("printed.pdf"));
    Q_EMIT dialog->accepted();
    dialog->close();

    // Read without letting the event loop run, so the printing must have finished by the time the
    // calls above return.
    QFile printed(dir.filePath("printed.pdf"));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    auto document = open(printed.readAll());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->numPages(), 1);
    EXPECT_TRUE(lines(*document).contains(recoveryKitKey));
}
