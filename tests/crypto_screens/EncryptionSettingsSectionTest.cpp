// The encryption settings section: its status lines, its method rows with their Remove rule, the button
// row and the error line, and what its buttons start.
#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionSettingsSection.h"
#include "crypto_screens/ScreensControllerTesting.h"
#include "support/FakePasskeys.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Testing = PanelTesting;
using Kind = NativeEncryptionController::Status::Kind;
using State = NativeEncryptionAccount::State;
using Status = NativeEncryptionController::Status;

namespace {

// Holds the section under test in a shown window and counts its requests to bring the library
// forward. The controller is only referenced, so it must outlive the window; tests therefore
// create it first.
struct Window {
    QWidget holder;
    EncryptionSettingsSection* section;
    int libraryShown = 0;

    explicit Window(NativeEncryptionController& controller)
    {
        holder.setFixedWidth(520);
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(24, 20, 24, 20);
        // The callback captures this, so a Window has to stay where it was built. The section
        // becomes a child of holder through the layout and is deleted with it.
        section = new EncryptionSettingsSection(controller, [this] { ++libraryShown; });
        layout->addWidget(section);
        layout->addStretch();
        holder.show();
        QApplication::processEvents();
    }

    void save(const QString& name)
    {
        QApplication::processEvents();
        // The section may have gained or lost rows since it was shown, so the window is fitted to
        // its content before the picture is taken.
        holder.adjustSize();
        holder.grab().save(QwTest::artifactDir() + "/encryption-settings-" + name + ".png");
    }
};

// The order matters, since tests take methods from the front: a single one is the recovery key,
// without a label, and the second is a labelled passkey. One date has fractions of a second and
// the other has none.
const QList<NativeEncryptionAccount::Method> twoMethods = {
    makeMethod(u"m1"_s, u"recovery-key"_s, std::nullopt, u"2025-03-05T10:00:00.123Z"_s),
    makeMethod(u"m2"_s, u"passkey"_s, u"Work laptop"_s, u"2025-04-01T08:30:00Z"_s),
};

} // namespace

// What the section must say for one status. An empty detail or button means that the section has
// no such widget, and an absent account means that none is set on the controller.
struct StatusLineCase {
    const char* name;
    Status status;
    std::optional<State> account;
    QString text;
    QString symbol;
    QString detail;
    QString button;
};

class SectionStatusLine : public ::testing::TestWithParam<StatusLineCase> {};

// Everything is set before the window is built, so this checks what the section draws from
// existing state, not how it follows changes.
TEST_P(SectionStatusLine, saysWhatEncryptionDoesWithTheOneActionThatFits)
{
    const StatusLineCase& row = GetParam();
    auto controller = makeScreensController();
    Testing::setStatus(*controller, row.status);
    if (row.account)
        Testing::setAccount(*controller, makeAccount(*row.account, twoMethods));
    // Set for every row, whatever its status. The unavailable row still expects the bare message,
    // so the code must not be worked into the status text.
    Testing::setUnavailableSupportCode(*controller, u"7K2QF-M9XWA"_s);

    Window window(*controller);

    ASSERT_TRUE(window.section->isVisible());
    EXPECT_EQ(window.section->statusLabel()->text(), row.text);
    EXPECT_EQ(window.section->statusSymbol(), row.symbol);
    // The accessors return null when there is no detail or button. Null is turned into an empty
    // string here so that one table column covers both cases.
    EXPECT_EQ(window.section->statusDetail() ? window.section->statusDetail()->text() : QString(), row.detail);
    EXPECT_EQ(window.section->statusButton() ? window.section->statusButton()->text() : QString(), row.button);
    // Making a new recovery key is offered exactly while unlocked, whether the account is
    // migrating or fully encrypted.
    EXPECT_EQ(window.section->newRecoveryKeyButton() != nullptr, row.status.is(Kind::unlocked));
    EXPECT_TRUE(window.holder.findChild<QLabel*>() != nullptr);
    window.save(QString::fromLatin1(row.name));
}

// The two unlocked rows have the same status and differ only in the account: migrating brings the
// note about older scripts, encrypted the plain shield with a checkmark. Only needsSetup and
// locked have a button; updateRequired has none here, although the banner offers one for it.
INSTANTIATE_TEST_SUITE_P(
    Rows, SectionStatusLine,
    ::testing::Values(
        StatusLineCase{"inactive",
                       Status::of(Kind::inactive),
                       std::nullopt,
                       u"Sign in to Quirewell to keep your cloud scripts and notes private."_s,
                       u"lock.shield"_s,
                       {},
                       {}},
        StatusLineCase{
            "checking", Status::of(Kind::checking), std::nullopt, u"Checking your account"_s, u"clock"_s, {}, {}},
        StatusLineCase{"needsSetup",
                       Status::of(Kind::needsSetup),
                       State::none,
                       u"Keep your cloud scripts private so only you can read them."_s,
                       u"lock.shield"_s,
                       {},
                       u"Set Up…"_s},
        StatusLineCase{"locked",
                       Status::of(Kind::locked),
                       State::encrypted,
                       u"Your scripts are encrypted and locked on this computer."_s,
                       u"lock"_s,
                       {},
                       u"Unlock…"_s},
        StatusLineCase{"unlockedMigrating",
                       Status::of(Kind::unlocked),
                       State::migrating,
                       u"Everything you save is encrypted. Some older scripts aren’t yet."_s,
                       u"lock.shield"_s,
                       u"Scripts saved before encryption stay as they were until you encrypt them from your library."_s,
                       {}},
        StatusLineCase{"unlocked",
                       Status::of(Kind::unlocked),
                       State::encrypted,
                       u"Your scripts are encrypted. Only you can read them."_s,
                       u"checkmark.shield"_s,
                       {},
                       {}},
        StatusLineCase{"updateRequired",
                       Status::of(Kind::updateRequired),
                       std::nullopt,
                       u"Update Quirewell to open your encrypted scripts."_s,
                       u"arrow.down.circle"_s,
                       {},
                       {}},
        StatusLineCase{"unavailable",
                       Status::unavailable(u"Quirewell Cloud returned HTTP 503."_s),
                       std::nullopt,
                       u"Quirewell Cloud returned HTTP 503."_s,
                       u"exclamationmark.triangle"_s,
                       {},
                       {}}),
    [](const auto& info) { return std::string(info.param.name); });

// While not offered, the section is hidden and has no status label either, so callers must expect
// null. The same widget must return as soon as the status changes, without events being processed
// in between.
TEST(EncryptionSettingsSection, isAbsentWhileEncryptionIsNotOfferedAndComesBackWithTheStatus)
{
    auto controller = makeScreensController();
    Testing::setStatus(*controller, Status::of(Kind::notOffered));

    Window window(*controller);

    EXPECT_FALSE(window.section->isVisible());
    EXPECT_EQ(window.section->statusLabel(), nullptr);
    Testing::setStatus(*controller, Status::of(Kind::checking));
    EXPECT_TRUE(window.section->isVisible());
}

// The number of methods is how many are taken from the front of twoMethods. An empty help text
// means that the Remove button has no tooltip.
struct RemoveCase {
    const char* name;
    Kind status;
    int methods;
    bool working;
    bool enabled;
    QString help;
};

class SectionMethodRows : public ::testing::TestWithParam<RemoveCase> {};

// Remove needs three things at once: an unlocked library, a second method to fall back on, and no
// work in progress. The rule applies to all rows alike, so with two methods either may go, but the
// last one may not.
TEST_P(SectionMethodRows, removeIsOfferedOnlyWhileAnotherWayBackInRemains)
{
    const RemoveCase& row = GetParam();
    auto controller = makeScreensController();
    Testing::setStatus(*controller, NativeEncryptionController::Status::of(row.status));
    Testing::setAccount(*controller, makeAccount(State::encrypted, twoMethods.mid(0, row.methods)));
    Testing::setIsWorking(*controller, row.working);

    Window window(*controller);

    const auto& rows = window.section->methodRows();
    // Stops the test on a wrong count, because the rows are indexed directly below.
    ASSERT_EQ(rows.size(), row.methods);
    for (const auto& shown : rows) {
        EXPECT_EQ(shown.remove->isEnabled(), row.enabled) << shown.methodId.toStdString();
        EXPECT_EQ(shown.remove->toolTip(), row.help);
    }
    EXPECT_EQ(rows[0].name->text(), u"Recovery key"_s);
    EXPECT_EQ(rows[0].symbol, u"key"_s);
    ASSERT_NE(rows[0].added, nullptr);
    // Only the start is checked, since the date depends on the machine's language and time zone.
    // The full line is tested further down with a fixed calendar.
    EXPECT_TRUE(rows[0].added->text().startsWith(u"Added "_s));
    if (row.methods > 1) {
        EXPECT_EQ(rows[1].name->text(), u"Work laptop"_s);
        EXPECT_EQ(rows[1].symbol, u"person.badge.key"_s);
    }
    window.save(u"methods-"_s + QString::fromLatin1(row.name));
}

// Each disabled row fails a different condition. Two of them explain themselves in the tooltip;
// while work is running the button is disabled without one, as that passes by itself.
INSTANTIATE_TEST_SUITE_P(Rows, SectionMethodRows,
                         ::testing::Values(RemoveCase{"oneUnlocked", Kind::unlocked, 1, false, false,
                                                      u"You need at least one way back in."_s},
                                           RemoveCase{"twoUnlocked", Kind::unlocked, 2, false, true, {}},
                                           RemoveCase{"twoWorking", Kind::unlocked, 2, true, false, {}},
                                           RemoveCase{"twoLocked", Kind::locked, 2, false, false,
                                                      u"Unlock your scripts on this computer first."_s}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncryptionSettingsSection, methodRowsShowOnlyForAnAccountThatIsSetUp)
{
    auto controller = makeScreensController();
    Testing::setStatus(*controller, Status::of(Kind::needsSetup));
    // The account is given two methods on purpose: the state none must hide them even when they
    // are present.
    Testing::setAccount(*controller, makeAccount(State::none, twoMethods));

    Window window(*controller);

    EXPECT_TRUE(window.section->methodRows().isEmpty());
}

// A label replaces the name but never the symbol, which follows the kind. The unknown kind yubikey
// reads as Another way back in without a label and as Desk key with one, and has the lock symbol
// both times.
TEST(EncryptionSettingsSection, namesAndSymbolsByKindWhenAMethodHasNoLabel)
{
    const struct {
        NativeEncryptionAccount::Method method;
        QString name;
        QString symbol;
    } cases[] = {
        {makeMethod(u"a"_s, u"passkey"_s), u"Passkey"_s, u"person.badge.key"_s},
        {makeMethod(u"b"_s, u"recovery-key"_s, u""_s), u"Recovery key"_s, u"key"_s},
        {makeMethod(u"c"_s, u"icloud"_s), u"iCloud Keychain"_s, u"icloud"_s},
        {makeMethod(u"d"_s, u"yubikey"_s), u"Another way back in"_s, u"lock"_s},
        {makeMethod(u"e"_s, u"yubikey"_s, u"Desk key"_s), u"Desk key"_s, u"lock"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptionSettingsSection::name(c.method), c.name) << c.method.id.toStdString();
        EXPECT_EQ(EncryptionSettingsSection::symbol(c.method), c.symbol) << c.method.id.toStdString();
    }
}

TEST(EncryptionSettingsSection, addedLineReadsInternetDateTimesWithOrWithoutFractions)
{
    // Fixed to UTC and US English, so that the expected dates hold on any machine.
    const ScreenplayCalendar calendar(QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        std::optional<QString> createdAt;
        std::optional<QString> line;
    } cases[] = {
        {u"2025-03-05T10:00:00.123Z"_s, u"Added March 5, 2025"_s},
        {u"2025-03-05T10:00:00Z"_s, u"Added March 5, 2025"_s},
        {u"2025-03-05T23:30:00-02:00"_s, u"Added March 6, 2025"_s},
        {u"2025-03-05"_s, std::nullopt},
        {u"2025-03-05 10:00:00Z"_s, std::nullopt},
        {u"yesterday"_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto method = makeMethod(u"m"_s, u"recovery-key"_s, std::nullopt, c.createdAt);
        EXPECT_EQ(EncryptionSettingsSection::added(method, calendar), c.line)
            << c.createdAt.value_or(u"none"_s).toStdString();
    }
}

TEST(EncryptionSettingsSection, buttonRowOffersAPasskeyOnlyWhereThePlatformHasThem)
{
    auto fake = std::make_shared<FakePasskeys>();
    // Set before the controller is made, so that it finds passkeys available from the start.
    fake->available = true;
    auto without = makeScreensController();
    auto with = makeScreensController(fake);
    // Both controllers get the same status and account, leaving the passkey support as the only
    // difference between the two windows.
    for (auto* controller : {without.get(), with.get()}) {
        Testing::setStatus(*controller, Status::of(Kind::unlocked));
        Testing::setAccount(*controller, makeAccount(State::encrypted, twoMethods));
    }

    Window plain(*without);
    Window passkeys(*with);

    EXPECT_EQ(plain.section->newRecoveryKeyButton()->text(), u"Make a New Recovery Key…"_s);
    // Without passkeys the button is missing, not merely disabled, so callers must check for null.
    EXPECT_EQ(plain.section->addPasskeyButton(), nullptr);
    ASSERT_NE(passkeys.section->addPasskeyButton(), nullptr);
    EXPECT_EQ(passkeys.section->addPasskeyButton()->text(), u"Add a Passkey…"_s);
    passkeys.save(u"unlocked-passkeys"_s);
    // Changed while the window is open: both buttons must become disabled without the section
    // being built again by the test.
    Testing::setIsWorking(*with, true);
    EXPECT_FALSE(passkeys.section->addPasskeyButton()->isEnabled());
    EXPECT_FALSE(passkeys.section->newRecoveryKeyButton()->isEnabled());
}

// The error is shown in one place at a time. An open sheet takes it over, and closing the sheet
// does not bring it back to the section.
TEST(EncryptionSettingsSection, errorLineIsLeftToAnOpenSheet)
{
    auto controller = makeScreensController();
    Testing::setStatus(*controller, Status::of(Kind::unlocked));
    Testing::setError(*controller, u"Quirewell Cloud returned HTTP 503."_s, u"7K2QF-M9XWA"_s);

    Window window(*controller);
    ASSERT_NE(window.section->errorText(), nullptr);
    EXPECT_EQ(window.section->errorText()->message(), u"Quirewell Cloud returned HTTP 503."_s);
    window.save(u"error"_s);

    Testing::setSheet(*controller, NativeEncryptionController::Sheet::newRecoveryKey);
    // The accessor is asked again after each change, because the line comes and goes; a pointer
    // kept from before would no longer stand for what is shown.
    EXPECT_EQ(window.section->errorText(), nullptr);
    // Goes through the controller's own method and not the test helper, since what dismissing does
    // to the error is the point here.
    controller->dismissSheet();
    EXPECT_EQ(window.section->errorText(), nullptr);
}

TEST(EncryptionSettingsSection, statusButtonsBringTheLibraryForwardAndOpenTheirSheet)
{
    auto controller = makeScreensController();
    Testing::setStatus(*controller, Status::of(Kind::needsSetup));
    Testing::setError(*controller, u"Stale."_s, u"7K2QF-M9XWA"_s);
    // Work in progress disables the Remove and key buttons but must not disable the status button,
    // which stays usable for both clicks below.
    Testing::setIsWorking(*controller, true);
    Window window(*controller);
    // A click on a disabled button does nothing, so this stops the test before the later checks
    // could fail for an unclear reason.
    ASSERT_TRUE(window.section->statusButton()->isEnabled());

    window.section->statusButton()->click();

    EXPECT_EQ(window.libraryShown, 1);
    // Opening setup from here must behave as it does from the banner: it starts at the choice of
    // method and clears the old message and support code.
    EXPECT_EQ(controller->sheet(), NativeEncryptionController::Sheet::setup);
    EXPECT_EQ(controller->setupStage(), NativeEncryptionController::SetupStage::choose());
    EXPECT_FALSE(controller->errorMessage());
    EXPECT_FALSE(controller->errorSupportCode());

    // Closes the setup sheet, so that the unlock sheet expected at the end can only come from the
    // second click.
    Testing::setSheet(*controller, std::nullopt);
    Testing::setStatus(*controller, Status::of(Kind::locked));
    QApplication::processEvents();
    // The button is fetched again and not kept from before, since the new status calls for a
    // different one.
    window.section->statusButton()->click();
    // The count runs on from the first click: 1 + 1 = 2, so each of the two buttons asks for the
    // library once.
    EXPECT_EQ(window.libraryShown, 2);
    EXPECT_EQ(controller->sheet(), NativeEncryptionController::Sheet::unlock);
}
