// The locked-library banner's three forms and their buttons, and the not-encrypted label's rule.
#include "crypto_screens/CloudEncryptionBanner.h"
#include "crypto_screens/CloudEncryptionNotices.h"
#include "crypto_screens/OlderScriptsCard.h"
#include "crypto_screens/NotEncryptedYetLabel.h"
#include "crypto_screens/ScreensControllerTesting.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Testing = PanelTesting;
using Kind = NativeEncryptionController::Status::Kind;
using Status = NativeEncryptionController::Status;

// One status and the wording it must produce. The name ends up in both the test's name and the
// picture's file name, so keep it unique and to letters, digits and underscores.
struct BannerCase {
    const char* name;
    Kind status;
    QString symbol;
    QString title;
    QString message;
    QString button;
};

class BannerForms : public ::testing::TestWithParam<BannerCase> {};

// The status is set before the banner exists, so the constructor has to read the current state.
// Changes to a living banner are covered by the tests after this one.
TEST_P(BannerForms, namesTheSituationAndOffersOneWayOut)
{
    const BannerCase& row = GetParam();
    auto controller = makeScreensController();
    Testing::setStatus(*controller, Status::of(row.status));
    QWidget column;
    column.setFixedWidth(620);
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(28, 14, 28, 14);
    // Adding the banner to the layout makes it a child of column, which deletes it. The controller
    // is declared earlier and so outlives both.
    auto* banner = new CloudEncryptionBanner(*controller, {});
    layout->addWidget(banner);

    column.show();
    QApplication::processEvents();

    // A child widget counts as visible only once its window is shown, hence the show above.
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->systemImage(), row.symbol);
    EXPECT_EQ(banner->titleLabel()->text(), row.title);
    EXPECT_EQ(banner->messageLabel()->text(), row.message);
    EXPECT_EQ(banner->button()->text(), row.button);
    // The picture is for looking at; it is not compared with anything.
    column.grab().save(QwTest::artifactDir() + "/cloud-encryption-banner-" + row.name + ".png");
}

// These are the three statuses that show a banner. The next test goes through the ones that hide
// it.
INSTANTIATE_TEST_SUITE_P(
    Rows, BannerForms,
    ::testing::Values(
        BannerCase{"locked", Kind::locked, u"lock"_s, u"Your cloud scripts are locked on this computer"_s,
                   u"Unlock them to see their titles and download copies. Scripts on this computer open as usual."_s,
                   u"Unlock…"_s},
        BannerCase{"needsSetup", Kind::needsSetup, u"lock.shield"_s, u"Keep your scripts private"_s,
                   u"Encrypt your cloud scripts so only you can read them. It takes one step."_s, u"Set Up…"_s},
        BannerCase{"updateRequired", Kind::updateRequired, u"arrow.down.circle"_s, u"Update Quirewell"_s,
                   u"Update Quirewell to open your encrypted scripts."_s, u"Check for Updates…"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudEncryptionBanner, isHiddenForEveryOtherStatus)
{
    auto controller = makeScreensController();
    // Starts from a status that shows the banner, so the checks below prove that it disappears and
    // not merely that it never appeared.
    Testing::setStatus(*controller, Status::of(Kind::locked));
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* banner = new CloudEncryptionBanner(*controller, {});
    layout->addWidget(banner);
    column.show();
    ASSERT_TRUE(banner->isVisible());
    // Unavailable carries a message, so it has a factory of its own where the others are made from
    // their kind.
    for (const Status& status : {Status::of(Kind::unlocked), Status::of(Kind::inactive), Status::of(Kind::notOffered),
                                 Status::of(Kind::checking), Status::unavailable(u"Offline."_s)}) {
        Testing::setStatus(*controller, status);
        QApplication::processEvents();
        EXPECT_FALSE(banner->isVisible()) << int(status.kind);
        // The static rule must agree with the widget, since it answers for a status without
        // needing a banner.
        EXPECT_FALSE(CloudEncryptionBanner::isShown(status));
    }
}

// One banner is taken through three statuses, and its single button must act on the status current
// at the click: two open a sheet, and the last runs the callback.
TEST(CloudEncryptionBanner, buttonsOpenTheirSheetOrAskForAnUpdateCheck)
{
    auto controller = makeScreensController();
    int checks = 0;
    CloudEncryptionBanner banner(*controller, [&checks] { ++checks; });

    Testing::setStatus(*controller, Status::of(Kind::needsSetup));
    // Left over from something earlier. Opening the setup sheet must clear both the message and
    // its support code, or the sheet would start with an old error.
    Testing::setError(*controller, u"Stale."_s, u"7K2QF-M9XWA"_s);
    banner.button()->click();
    EXPECT_EQ(controller->sheet(), NativeEncryptionController::Sheet::setup);
    EXPECT_EQ(controller->setupStage(), NativeEncryptionController::SetupStage::choose());
    EXPECT_FALSE(controller->errorMessage());
    EXPECT_FALSE(controller->errorSupportCode());

    // Closes the setup sheet, so that the unlock sheet expected below can only come from the next
    // click.
    Testing::setSheet(*controller, std::nullopt);
    Testing::setStatus(*controller, Status::of(Kind::locked));
    banner.button()->click();
    EXPECT_EQ(controller->sheet(), NativeEncryptionController::Sheet::unlock);

    // Needed for the last check: the update button must leave the sheet closed, which could not be
    // seen with the unlock sheet still open.
    Testing::setSheet(*controller, std::nullopt);
    Testing::setStatus(*controller, Status::of(Kind::updateRequired));
    banner.button()->click();
    // Exactly one also shows that the two earlier clicks did not run the callback.
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(controller->sheet());
}

// A script is marked only when the account is migrating and all three signs of encryption are
// absent. The first row meets this, and each other row breaks one condition: three change the
// account, three turn on a single sign.
TEST(NotEncryptedYetLabel, marksOnlyPlainScriptsWhileTheAccountIsMigrating)
{
    using State = NativeEncryptionAccount::State;
    auto controller = makeScreensController();
    const struct {
        std::optional<State> account;
        bool encVersion, wrappedDek, metaCt;
        bool marked;
    } cases[] = {
        {State::migrating, false, false, false, true}, {State::encrypted, false, false, false, false},
        {State::none, false, false, false, false},     {std::nullopt, false, false, false, false},
        {State::migrating, true, false, false, false}, {State::migrating, false, true, false, false},
        {State::migrating, false, false, true, false},
    };
    for (const auto& c : cases) {
        // A row without an account sets nullopt explicitly; otherwise the account of the row
        // before would still be there.
        Testing::setAccount(*controller, c.account ? std::optional(makeAccount(*c.account, {})) : std::nullopt);
        EXPECT_EQ(NotEncryptedYetLabel::marks(*controller, c.encVersion, c.wrappedDek, c.metaCt), c.marked);
    }

    QWidget line;
    auto* row = new QHBoxLayout(&line);
    row->setSpacing(14);
    row->addWidget(new QLabel(u"12 pages · 3,120 words"_s));
    row->addWidget(new QLabel(u"Drafts"_s));
    auto* label = new NotEncryptedYetLabel;
    row->addWidget(label);
    line.show();
    EXPECT_EQ(label->textLabel()->text(), u"Not encrypted yet"_s);
    EXPECT_EQ(label->toolTip(),
              u"Saved before encryption. It’s encrypted the next time you save it, or from the card above."_s);
    line.grab().save(QwTest::artifactDir() + "/not-encrypted-yet-label.png");
}

// The container follows its two children: hidden when neither has something to show, otherwise
// visible with just the one that applies.
TEST(CloudEncryptionNotices, showsTheBannerOverTheCardAndNothingWhenNeitherHasAnythingToSay)
{
    auto controller = makeScreensController();
    Testing::setStatus(*controller, Status::of(Kind::inactive));
    QWidget column;
    column.setFixedWidth(700);
    auto* layout = new QVBoxLayout(&column);
    auto* notices = new CloudEncryptionNotices(*controller, {});
    layout->addWidget(notices);
    layout->addStretch();
    column.show();
    QApplication::processEvents();
    EXPECT_FALSE(notices->isVisible());

    Testing::setStatus(*controller, Status::of(Kind::locked));
    // No events are processed after the status change, so the visibility has to follow within the
    // call that sets it.
    EXPECT_TRUE(notices->banner()->isVisible());
    EXPECT_FALSE(notices->card()->isVisible());

    Testing::setStatus(*controller, Status::of(Kind::unlocked));
    Testing::setAccount(*controller, makeAccount(NativeEncryptionAccount::State::migrating, {}));
    // Being unlocked on a migrating account is not enough for the card. It appears only after
    // setReadable supplies its numbers, the first of which is the 4 on the button.
    EXPECT_FALSE(notices->isVisible());
    notices->setReadable(4, 1);
    EXPECT_FALSE(notices->banner()->isVisible());
    EXPECT_TRUE(notices->card()->isVisible());
    EXPECT_EQ(notices->card()->encryptButton()->text(), u"Encrypt 4 scripts"_s);
    column.grab().save(QwTest::artifactDir() + "/cloud-encryption-notices-card.png");
}
