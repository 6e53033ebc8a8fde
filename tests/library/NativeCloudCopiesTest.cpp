/*
 * Drives the library's list of script copies kept on this computer, from files on disk through the
 * model to the widgets. A test writes encrypted copies with NativeCloudCopyStore, lets the model
 * reload them, clicks a row's button and looks at which documents were asked for. A copy is opened
 * with the unlocked account's key, then with one from the keyring, and otherwise through a sheet
 * that asks for the recovery key. The fixture's fields stand in for the unlocked account and the
 * keyring, and record questions and errors. The last two tests check the wording of the saved time
 * without widgets.
 */
#include "cloud/stores/CloudCopyFixtures.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "library/NativeCloudCopiesModel.h"
#include "library/NativeCloudCopiesSection.h"
#include "library/NativeCloudCopyRecoveryKeyView.h"
#include "recovery/RecoveryDocument.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A fixed present, so that ages and their texts don't depend on when the tests run.
const QDateTime now = QDateTime::fromString(u"2026-03-04T12:00:00Z"_s, Qt::ISODate);

// Takes the place of the part that opens documents: it notes each request and answers with a null
// document, so no editor appears.
class RecordingDocuments : public RecoveryDocumentOpening {
public:
    // Display name and content of each copy opened, in order of opening. Tests clear it before
    // they count anew.
    QList<std::pair<QString, QuirewellDocumentModel>> untitled;

    void openFile(const QString&, Opened done) override { done(nullptr); }
    std::shared_ptr<RecoveryDocument> openUntitled(const QuirewellDocumentModel& model,
                                                   const QString& displayName) override
    {
        untitled.append({displayName, model});
        return nullptr;
    }
};

// Made once and then shared, so the key that encrypts a copy in one place is the same one that is
// offered to open it in another.
const CloudCopyAccount& alice()
{
    static const CloudCopyAccount account = CloudCopyAccount::make(u"alice"_s);
    return account;
}

const CloudCopyAccount& bob()
{
    static const CloudCopyAccount account = CloudCopyAccount::make(u"bob"_s);
    return account;
}

// Searches the whole tree below the root for an exact text and returns null when there is none, so
// the result can be used as a yes or no. Hidden labels are found too.
QLabel* labelWithText(const QWidget& root, const QString& text)
{
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Tests write copies first and call show afterwards, because show builds the model and window and
// waits for the first reload. Changes to unlocked or inKeyring made later still count, since the
// model asks for them through functions that read the fields at that moment.
class CloudCopiesSection : public testing::Test {
protected:
    QTemporaryDir temp;
    std::shared_ptr<RecordingDocuments> documents = std::make_shared<RecordingDocuments>();
    // Alice is signed in unless a test resets this, so her copies have titles and Bob's are
    // locked.
    std::optional<CloudLibraryDecryptionKey> unlocked{
        CloudLibraryDecryptionKey{std::make_shared<E2EEAccountKey>(alice().key), alice().userId}};
    // Handed out for whichever user is asked about; keyringAsked tells which one it was.
    std::optional<E2EEAccountKey> inKeyring;
    QStringList keyringAsked;
    QStringList errors;
    std::unique_ptr<NativeCloudCopiesModel> model;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent relation, so it must not be used once the window is
    // reset.
    NativeCloudCopiesSection* section = nullptr;

    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        // The window goes first: its section was given a reference to the model and must not
        // outlive it.
        window.reset();
        model.reset();
        QLocale::setDefault(QLocale::system());
    }

    void write(const CloudCopyAccount& account, const NativeCloudCopy& copy)
    {
        NativeCloudCopyStore store(NativeCloudCopyStore::accountDirectory(temp.path(), account.userId));
        ASSERT_TRUE(store.write(copy));
        // The account's keys file lies beside the copies and is what a recovery key is checked
        // against. Tests that need it absent use the store directly instead of this helper.
        ASSERT_TRUE(store.saveKeys(account.keys()));
    }

    // A failed assertion in here ends just this helper, not the test that called it.
    void show()
    {
        model = std::make_unique<NativeCloudCopiesModel>(
            temp.path(), [this] { return unlocked; },
            [this](const QString& userId) {
                keyringAsked.append(userId);
                return inKeyring;
            },
            documents);
        model->setErrorPresenter([this](const QString& text) { errors.append(text); });
        window = std::make_unique<QWidget>();
        window->resize(620, 420);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(24, 24, 24, 24);
        section = new NativeCloudCopiesSection(
            *model, [] { return now; }, window.get());
        layout->addWidget(section);
        layout->addStretch();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The spy has to exist before the reload starts. The signal arrives while wait runs the
        // event loop, for up to five seconds.
        QSignalSpy reloaded(model.get(), &NativeCloudCopiesModel::entriesChanged);
        model->reload();
        ASSERT_TRUE(reloaded.wait(5000));
    }

    // For a row that isn't there, value gives a null pointer, so tests check the number of buttons
    // or entries where it is in doubt.
    QPushButton* openButton(int row) const { return section->openButtons().value(row); }

    void writeTwoAccounts()
    {
        // Five minutes against one day old: Alice's copy is row 0 and Bob's is row 1 in the tests
        // that use this pair.
        write(alice(), alice().copy(u"night"_s, u"Night Shift"_s, 3, now.addSecs(-5 * 60)));
        write(bob(), bob().copy(u"pilot"_s, u"Bob's Pilot"_s, 8, now.addDays(-1)));
    }
};

TEST_F(CloudCopiesSection, ListsTitledAndLockedCopiesNewestFirstAndSavesAPicture)
{
    writeTwoAccounts();
    show();

    // Both accounts' folders are read, whoever is signed in. The entry's id joins user and script,
    // so equal script ids of two accounts stay apart.
    ASSERT_EQ(model->entries().size(), 2);
    EXPECT_EQ(model->entries()[0].title, u"Night Shift"_s);
    EXPECT_EQ(model->entries()[0].id(), u"alice/night"_s);
    EXPECT_EQ(model->entries()[1].title, std::nullopt); // another account's copy
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(labelWithText(*section, u"Your latest work is also on this computer"_s));
    EXPECT_TRUE(labelWithText(*section, u"Night Shift"_s));
    EXPECT_TRUE(labelWithText(*section, u"Locked script"_s));
    EXPECT_TRUE(labelWithText(*section, u"Saved on this computer 5 minutes ago"_s));
    EXPECT_TRUE(labelWithText(*section, u"Saved on this computer yesterday"_s));
    ASSERT_EQ(section->openButtons().size(), 2);
    EXPECT_EQ(openButton(0)->text(), u"Open the Copy on This Computer"_s);

    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/cloud-copies-section.png"_s));
}

TEST_F(CloudCopiesSection, NothingIsDrawnWithoutCopiesAndOnlySixAreListed)
{
    show();
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_FALSE(section->isVisible());

    // Each copy is a minute older than the one before: "Script 0" is the newest and "Script 6", at
    // six minutes, the oldest.
    for (int i = 0; i < 7; ++i)
        write(alice(),
              alice().copy(u"s"_s + QString::number(i), u"Script "_s + QString::number(i), 1, now.addSecs(-i * 60)));
    QSignalSpy reloaded(model.get(), &NativeCloudCopiesModel::entriesChanged);
    model->reload();
    ASSERT_TRUE(reloaded.wait(5000));
    EXPECT_EQ(model->entries().size(), 7);
    EXPECT_TRUE(section->isVisible());
    // The limit of six belongs to the section, while the model keeps all seven. The oldest one is
    // left out, so "Script 5" is the last to be drawn.
    EXPECT_EQ(section->openButtons().size(), 6);
    EXPECT_TRUE(labelWithText(*section, u"Script 5"_s));
    EXPECT_FALSE(labelWithText(*section, u"Script 6"_s));
}

TEST_F(CloudCopiesSection, TheUnlockedAccountsCopyTriesTheCloudScriptFirst)
{
    writeTwoAccounts();
    show();
    // Waits in the event loop for the document, then checks its name, which is the title with a
    // suffix, and that the script kept its id.
    const auto expectCopyOpened = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !documents->untitled.isEmpty(); }));
        EXPECT_EQ(documents->untitled.last().first, u"Night Shift (copy from this computer)"_s);
        EXPECT_EQ(documents->untitled.last().second.id, u"night"_s);
    };

    // No cloud-script opener: the copy opens at once.
    openButton(0)->click();
    expectCopyOpened();

    // The cloud script opens: no copy.
    QStringList cloudOpened;
    // Captured by reference, so the same opener can be made to fail later in the test.
    bool cloudSucceeds = true;
    model->setCloudScriptOpener([&](QString id) -> QCoro::Task<bool> {
        cloudOpened.append(id);
        co_return cloudSucceeds;
    });
    // Removes the copy from the first click, so that an empty list now means that this click
    // opened none.
    documents->untitled.clear();
    openButton(0)->click();
    EXPECT_EQ(cloudOpened, QStringList{u"night"_s});
    EXPECT_TRUE(documents->untitled.isEmpty());

    // It fails: the copy opens instead, with no message. The opener answers at once, so each opening's
    // answer is taken before the next is asked: the copy opened now is the only one, and none came of
    // the opening before.
    cloudSucceeds = false;
    openButton(0)->click();
    expectCopyOpened();
    EXPECT_EQ(cloudOpened, (QStringList{u"night"_s, u"night"_s}));
    EXPECT_EQ(documents->untitled.size(), 1);
    EXPECT_TRUE(errors.isEmpty());
    // The unlocked account's key was enough, so neither the keyring nor the recovery sheet came
    // into play.
    EXPECT_TRUE(keyringAsked.isEmpty());
    EXPECT_FALSE(section->recoveryKeySheet());
}

TEST_F(CloudCopiesSection, AKeyringKeyOpensALockedCopyWithoutTheSheet)
{
    writeTwoAccounts();
    // Has to happen before show, as the titles are decrypted while the entries are loaded.
    unlocked.reset(); // signed out: every row is locked
    inKeyring = bob().key;
    show();
    EXPECT_EQ(model->entries()[0].title, std::nullopt);
    EXPECT_EQ(model->entries()[1].title, std::nullopt);

    openButton(1)->click();
    // Two locked rows were listed, yet there is one question: the keyring is asked on the click,
    // for that row's user, and not while listing.
    EXPECT_EQ(keyringAsked, QStringList{u"bob"_s});
    ASSERT_EQ(documents->untitled.size(), 1);
    EXPECT_EQ(documents->untitled[0].first, u"Bob's Pilot (copy from this computer)"_s);
    EXPECT_FALSE(section->recoveryKeySheet());
}

// Goes through one sheet after another for the same row: wrong key, Cancel, Escape, right key.
// Each asking must end the model's state as well as the window, or the next click could not start
// afresh.
TEST_F(CloudCopiesSection, TheRecoveryKeySheetClosesOnEveryAnswerAndSavesAPicture)
{
    writeTwoAccounts();
    show();

    // Bob's copy: no unlocked key of his account and none in the keyring.
    openButton(1)->click();
    // Becomes null by itself when the sheet is deleted. That is why the checks after closing
    // accept either a deleted sheet or a hidden one.
    QPointer<NativeCloudCopyRecoveryKeyView> sheet = section->recoveryKeySheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->field()->text().isEmpty());
    EXPECT_EQ(sheet->field()->placeholderText(), u"Recovery key"_s);
    EXPECT_FALSE(sheet->errorLabel()->isVisible());
    EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel"_s);
    EXPECT_EQ(sheet->openButton()->text(), u"Open"_s);

    // Spaces and tabs alone keep "Open" disabled.
    QTest::keyClicks(sheet->field(), u" \t  "_s);
    EXPECT_FALSE(sheet->openButton()->isEnabled());

    // A wrong key: the reason in red, the sheet and the text stay.
    sheet->field()->setText(alice().recoveryText);
    // Alice's recovery key is a real key of the wrong account, so the button is enabled and the
    // refusal comes from trying it on Bob's copy.
    EXPECT_TRUE(sheet->openButton()->isEnabled());
    sheet->openButton()->click();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    EXPECT_EQ(sheet->errorLabel()->text(), u"That recovery key doesn't open this copy. Check it and try again."_s);
    EXPECT_EQ(sheet->field()->text(), alice().recoveryText);
    EXPECT_TRUE(sheet->grab().save(QwTest::artifactDir() + u"/cloud-copies-recovery-key-sheet.png"_s));

    // "Cancel" closes it; the next asking starts empty and without the old message.
    sheet->cancelButton()->click();
    EXPECT_FALSE(model->askingForRecoveryKey());
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_TRUE(documents->untitled.isEmpty());

    openButton(1)->click();
    sheet = section->recoveryKeySheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // The rejected text was still in the field when the sheet was cancelled, so an empty field
    // shows that nothing is carried over.
    EXPECT_TRUE(sheet->field()->text().isEmpty());
    EXPECT_FALSE(sheet->errorLabel()->isVisible());

    // Escape closes it too.
    QTest::keyClick(sheet.data(), Qt::Key_Escape);
    EXPECT_FALSE(model->askingForRecoveryKey());
    EXPECT_TRUE(!sheet || !sheet->isVisible());

    // The right key, typed with spaces around it, closes the sheet and opens the copy.
    openButton(1)->click();
    sheet = section->recoveryKeySheet();
    ASSERT_TRUE(sheet);
    // The spaces are trimmed before the key is tried, and Return in the field does the same as the
    // "Open" button.
    sheet->field()->setText(u"  "_s + bob().recoveryText + u" "_s);
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_FALSE(model->askingForRecoveryKey());
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    // One document after four attempts: the wrong key and the two closings opened nothing.
    ASSERT_EQ(documents->untitled.size(), 1);
    EXPECT_EQ(documents->untitled[0].first, u"Bob's Pilot (copy from this computer)"_s);
    EXPECT_EQ(documents->untitled[0].second.id, u"pilot"_s);
}

TEST_F(CloudCopiesSection, WithoutRecoveryDataTheSheetSaysSoAndADamagedCopyShowsTheAlert)
{
    NativeCloudCopy damaged = bob().copy(u"pilot"_s, u"Bob's Pilot"_s, 8, now.addDays(-1));
    // The copy was sealed with revision 8. Changing the number afterwards breaks the match with
    // the sealed content, so even the right key is refused.
    damaged.revision = 9; // no longer authenticates
    {
        // Writes the copy without saveKeys, so there is no recovery data for this account.
        NativeCloudCopyStore store(NativeCloudCopyStore::accountDirectory(temp.path(), u"bob"_s));
        ASSERT_TRUE(store.write(damaged));
    }
    show();
    openButton(0)->click();
    QPointer<NativeCloudCopyRecoveryKeyView> sheet = section->recoveryKeySheet();
    ASSERT_TRUE(sheet);
    // This is Bob's own recovery key, and it still cannot help: without the stored data there is
    // nothing to derive the account key from. The message differs from the one for a wrong key.
    sheet->field()->setText(bob().recoveryText);
    sheet->openButton()->click();
    EXPECT_EQ(sheet->errorLabel()->text(),
              u"This computer has no recovery key on file for this account, so the copy needs the account key. "
              u"Sign in and unlock to open it."_s);
    sheet->cancelButton()->click();
    EXPECT_TRUE(!sheet || !sheet->isVisible());

    // With a key from the keyring the sheet is skipped, and the damage shows up when the copy is
    // decrypted. That ends in the error presenter, not in another question.
    inKeyring = bob().key;
    openButton(0)->click();
    EXPECT_TRUE(documents->untitled.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
}

TEST_F(CloudCopiesSection, WithoutAPresenterADamagedCopyShowsAWarningThatOKCloses)
{
    NativeCloudCopy damaged = bob().copy(u"pilot"_s, u"Bob's Pilot"_s, 8, now.addDays(-1));
    damaged.revision = 9; // no longer authenticates
    {
        NativeCloudCopyStore store(NativeCloudCopyStore::accountDirectory(temp.path(), u"bob"_s));
        ASSERT_TRUE(store.write(damaged));
    }
    show();
    // An empty function takes away the presenter that show had set, which leaves the model to its
    // own message box.
    model->setErrorPresenter({});
    inKeyring = bob().key;

    // The warning is modal: answer it from the event loop it runs.
    QPointer<QMessageBox> shown;
    bool wasVisible = false;
    // Has to be queued before the click, because the click does not return until the box is
    // closed. If no box is active, the flag stays false and the check after the click reports it.
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        wasVisible = shown->isVisible();
        shown->grab().save(QwTest::artifactDir() + u"/cloud-copies-damaged-copy-warning.png"_s);
        shown->button(QMessageBox::Ok)->click();
    });
    openButton(0)->click();

    // Visibility is noted inside the callback, since by now the box has been closed and may be
    // deleted.
    EXPECT_TRUE(wasVisible);
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(documents->untitled.isEmpty());
}

TEST_F(CloudCopiesSection, AnUntitledScriptIsNamedAfterTheCopyAlone)
{
    write(alice(), alice().copy(u"blank"_s, u""_s, 2, now.addSecs(-90)));
    show();
    ASSERT_EQ(model->entries().size(), 1);
    EXPECT_EQ(model->entries()[0].title, u""_s); // an empty title is still a title: not locked
    openButton(0)->click();
    ASSERT_EQ(documents->untitled.size(), 1);
    // The name is still title plus suffix, so with an empty title it starts with the suffix's
    // space.
    EXPECT_EQ(documents->untitled[0].first, u" (copy from this computer)"_s);
}

TEST_F(CloudCopiesSection, TheSavedTimeMovesOnWhileTheListIsShown)
{
    write(alice(), alice().copy(u"night"_s, u"Night Shift"_s, 3, now.addSecs(-33)));
    // The test builds the model and section itself because show passes a clock that stands still,
    // while this one has to move.
    QDateTime clock = now;
    model = std::make_unique<NativeCloudCopiesModel>(
        temp.path(), [this] { return unlocked; }, [](const QString&) { return std::optional<E2EEAccountKey>(); },
        documents);
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    section = new NativeCloudCopiesSection(
        *model, [&clock] { return clock; }, window.get());
    layout->addWidget(section);
    window->show();
    QSignalSpy reloaded(model.get(), &NativeCloudCopiesModel::entriesChanged);
    model->reload();
    ASSERT_TRUE(reloaded.wait(5000));
    ASSERT_TRUE(labelWithText(*section, u"Saved on this computer 33 seconds ago"_s));

    // The copy is now 33 + 40 = 73 seconds old, which reads as one minute.
    clock = now.addSecs(40);

    // There is no second reload: the section has to renew its texts on its own within three
    // seconds of real time.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return labelWithText(*section, u"Saved on this computer 1 minute ago"_s); }, 3000));
    EXPECT_FALSE(labelWithText(*section, u"Saved on this computer 33 seconds ago"_s));
}

// Qt's C locale (a machine with LANG=C) reads English too, with English plural rules.
TEST(CloudCopiesSavedText, TheCLocaleCountsInEnglishPluralForms)
{
    // The default locale is shared by the whole process, and there is no fixture here to restore
    // it, so the test sets it back at the end.
    QLocale::setDefault(QLocale::c());
    const auto saved = [](qint64 secondsAgo) {
        return NativeCloudCopiesSection::savedText(now.addSecs(-secondsAgo), now);
    };
    // One and two of each unit are enough to tell singular from plural; zero seconds has a word of
    // its own.
    const std::pair<qint64, QString> cases[] = {
        {0, u"Saved on this computer now"_s},
        {1, u"Saved on this computer 1 second ago"_s},
        {2, u"Saved on this computer 2 seconds ago"_s},
        {60, u"Saved on this computer 1 minute ago"_s},
        {120, u"Saved on this computer 2 minutes ago"_s},
        {3600, u"Saved on this computer 1 hour ago"_s},
        {2 * 3600, u"Saved on this computer 2 hours ago"_s},
    };
    for (const auto& [secondsAgo, text] : cases)
        EXPECT_EQ(saved(secondsAgo), text) << secondsAgo;
    QLocale::setDefault(QLocale::system());
}

// The largest unit that fits is used: 3 * 86400 seconds read as 3 days, 8 days as a week. A
// distance of one day or one week gets a name instead of a number.
TEST(CloudCopiesSavedText, NamedDaysAndFullUnitWords)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto saved = [](qint64 secondsAgo) {
        return NativeCloudCopiesSection::savedText(now.addSecs(-secondsAgo), now);
    };
    EXPECT_EQ(saved(0), u"Saved on this computer now"_s);
    EXPECT_EQ(saved(30), u"Saved on this computer 30 seconds ago"_s);
    EXPECT_EQ(saved(60), u"Saved on this computer 1 minute ago"_s);
    EXPECT_EQ(saved(3 * 3600), u"Saved on this computer 3 hours ago"_s);
    EXPECT_EQ(saved(86400), u"Saved on this computer yesterday"_s);
    EXPECT_EQ(saved(3 * 86400), u"Saved on this computer 3 days ago"_s);
    EXPECT_EQ(saved(8 * 86400), u"Saved on this computer last week"_s);
    QLocale::setDefault(QLocale::system());
}

} // namespace
