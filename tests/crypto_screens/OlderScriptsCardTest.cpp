// The older-scripts card: when it shows, what it says in each state, and what its buttons start.
#include "crypto_screens/OlderScriptsCard.h"
#include "crypto_screens/SupportCodeLine.h"
#include "crypto_screens/ScreensControllerTesting.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Testing = PanelTesting;
using Kind = NativeEncryptionController::Status::Kind;
using State = NativeEncryptionAccount::State;
using Status = NativeEncryptionController::Status;
using Older = NativeEncryptionController::OlderScripts;

namespace {

// The starting point of these tests: unlocked, with an account still migrating, which is when the
// card has something to offer. Each test then changes one thing. The caller owns the result and
// must keep it longer than a card, which works on it by reference.
std::unique_ptr<NativeEncryptionController> migratingController()
{
    auto controller = makeScreensController();
    Testing::setStatus(*controller, Status::of(Kind::unlocked));
    Testing::setAccount(*controller, makeAccount(State::migrating, {}));
    return controller;
}

} // namespace

TEST(OlderScriptsCard, offerLineAndEncryptButtonCountTheScripts)
{
    // With no scripts left the card can still be there for folder names, so zero has a sentence of
    // its own and not a count.
    EXPECT_EQ(OlderScriptsCard::offerLine(0), u"Some folder names from before encryption aren’t encrypted yet."_s);
    EXPECT_EQ(OlderScriptsCard::offerLine(1), u"1 script saved before encryption isn’t encrypted yet."_s);
    EXPECT_EQ(OlderScriptsCard::offerLine(12), u"12 scripts saved before encryption aren’t encrypted yet."_s);
    // Large numbers are written plainly, without a thousands separator.
    EXPECT_EQ(OlderScriptsCard::offerLine(1200), u"1200 scripts saved before encryption aren’t encrypted yet."_s);
    // The plain count does say zero, in the plural. Only the offer line and the button avoid it.
    EXPECT_EQ(OlderScriptsCard::countText(0), u"0 scripts"_s);

    auto controller = migratingController();
    // One row for each wording: zero names no number, 1 takes the singular, and 12 takes the
    // plural. The folder count stays at 2 throughout and does not show in the button.
    const struct {
        int readable;
        QString button;
    } cases[] = {{0, u"Encrypt Them"_s}, {1, u"Encrypt 1 script"_s}, {12, u"Encrypt 12 scripts"_s}};
    for (const auto& c : cases) {
        OlderScriptsCard card(*controller, c.readable, 2);
        EXPECT_EQ(card.encryptButton()->text(), c.button);
    }
}

TEST(OlderScriptsCard, isVisibleFollowsStatusHiddenFlagStateAndCounts)
{
    auto controller = migratingController();
    // Either count is enough to show an idle card: folders alone, then scripts alone. Only when
    // both are zero is there nothing to offer.
    EXPECT_TRUE(OlderScriptsCard::isVisible(*controller, 0, 2));
    EXPECT_TRUE(OlderScriptsCard::isVisible(*controller, 3, 0));
    EXPECT_FALSE(OlderScriptsCard::isVisible(*controller, 0, 0));

    // Once the account is encrypted an idle card is not shown, even with five readable scripts
    // reported.
    Testing::setAccount(*controller, makeAccount(State::encrypted, {}));
    EXPECT_FALSE(OlderScriptsCard::isVisible(*controller, 5, 0));
    // A finished run overrides that, with both counts at zero, so the writer gets to see the
    // result.
    Testing::setOlderScripts(*controller, Older::finished(5));
    EXPECT_TRUE(OlderScriptsCard::isVisible(*controller, 0, 0));

    Testing::setOlderScripts(*controller, Older::running(2, 9));
    // Being locked hides even a running card. Unlocking brings it back without the run having been
    // set again.
    Testing::setStatus(*controller, Status::of(Kind::locked));
    EXPECT_FALSE(OlderScriptsCard::isVisible(*controller, 5, 0));
    Testing::setStatus(*controller, Status::of(Kind::unlocked));
    EXPECT_TRUE(OlderScriptsCard::isVisible(*controller, 5, 0));

    // The hidden flag wins in each of these states, although counts of 5 and 5 would otherwise
    // show the card.
    for (const Older& state : {Older::idle(), Older::finished(3), Older::failed(u"No."_s, {}, Older::Retry::copy)}) {
        Testing::setOlderScripts(*controller, state);
        Testing::setOlderScriptsCardHidden(*controller, true);
        EXPECT_FALSE(OlderScriptsCard::isVisible(*controller, 5, 5));
        // Lifted again for the next state, so that each pass sets the flag anew.
        Testing::setOlderScriptsCardHidden(*controller, false);
    }
}

// One row of the state table: the state put into the controller and everything the card should
// then show. The name goes into the test's name and the picture's file name.
struct CardCase {
    const char* name;
    Older state;
    QString symbol;
    QString title;
    QStringList lines;
    QStringList buttons; // shown, leading to trailing; a trailing "-" marks a disabled one
    bool close;
    bool progress;
    std::optional<QString> supportCode;
};

// Each row runs as a test of its own, so one wrong state does not hide the others.
class CardStates : public ::testing::TestWithParam<CardCase> {};

TEST_P(CardStates, showsWhatTheStateTableSays)
{
    const CardCase& row = GetParam();
    auto controller = migratingController();
    Testing::setOlderScripts(*controller, row.state);
    // Stands in for the column the card lives in. At 680 wide with margins of 28 on both sides,
    // the card gets 624, which keeps line breaks steady in the pictures.
    QWidget column;
    column.setFixedWidth(680);
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(28, 12, 28, 12);
    // Adding it to the layout makes the column its parent, and so its owner. The folder chooser
    // does nothing here because no button is pressed.
    auto* card = new OlderScriptsCard(*controller, 3, 1, nullptr, [](QWidget*, auto) {});
    layout->addWidget(card);

    column.show();
    // Lets the pending layout and show events run before visibility is read and the picture taken.
    QApplication::processEvents();

    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->accessibleName(), u"Encrypt your older scripts"_s);
    EXPECT_EQ(card->systemImage(), row.symbol);
    EXPECT_EQ(card->titleLabel()->text(), row.title);
    EXPECT_EQ(card->lines(), row.lines);
    QStringList buttons;
    // Gathers the visible buttons in reading order. While a copy is being saved, a disabled
    // Encrypt button gives "Encrypt 3 scripts-", so text, order and enabled state are compared in
    // one go.
    for (QPushButton* button : {card->copyButton(), card->encryptButton(), card->tryAgainButton()})
        if (button->isVisible())
            buttons.append(button->text() + (button->isEnabled() ? QString() : u"-"_s));
    EXPECT_EQ(buttons, row.buttons);
    EXPECT_EQ(card->closeButton()->isVisible(), row.close);
    EXPECT_EQ(card->progressBar()->isVisible(), row.progress);
    // An empty value means that no code is shown, so rows without one check that too.
    EXPECT_EQ(card->supportCodeLine()->code(), row.supportCode);
    column.grab().save(QwTest::artifactDir() + "/older-scripts-card-" + row.name + ".png");
}

// The 3 matches the readable count that the test above passes to each card.
const QString offer3 = u"3 scripts saved before encryption aren’t encrypted yet."_s;
const QString unchanged = u"Nothing in them changes when you do."_s;

// The row names end up in test names, so they must differ from one another and use only letters,
// digits or underscores. Copying disables both buttons and takes the close button away, running
// shows no buttons at all, and of the two failures only the one with a support code shows that
// line.
INSTANTIATE_TEST_SUITE_P(
    Rows, CardStates,
    ::testing::Values(
        CardCase{"idle",
                 Older::idle(),
                 u"lock.open"_s,
                 u"Encrypt your older scripts"_s,
                 {offer3, unchanged},
                 {u"Download a Copy First…"_s, u"Encrypt 3 scripts"_s},
                 true,
                 false,
                 std::nullopt},
        CardCase{"copying",
                 Older::copying(),
                 u"lock.open"_s,
                 u"Encrypt your older scripts"_s,
                 {offer3, unchanged},
                 {u"Saving Your Copy…-"_s, u"Encrypt 3 scripts-"_s},
                 false,
                 false,
                 std::nullopt},
        CardCase{"copied",
                 Older::copied(1, u"Quirewell older scripts 2025-03-05"_s),
                 u"lock.open"_s,
                 u"Encrypt your older scripts"_s,
                 {offer3, unchanged, u"A copy of 1 script is in “Quirewell older scripts 2025-03-05”."_s},
                 {u"Encrypt 3 scripts"_s},
                 true,
                 false,
                 std::nullopt},
        CardCase{"runningZero",
                 Older::running(0, 0),
                 u"lock.open"_s,
                 u"Encrypting your older scripts"_s,
                 {u"0 of 0 done."_s, u"You can keep writing. If Quirewell quits, press Encrypt again to carry on."_s},
                 {},
                 false,
                 true,
                 std::nullopt},
        CardCase{"running",
                 Older::running(7, 20),
                 u"lock.open"_s,
                 u"Encrypting your older scripts"_s,
                 {u"7 of 20 done."_s, u"You can keep writing. If Quirewell quits, press Encrypt again to carry on."_s},
                 {},
                 false,
                 true,
                 std::nullopt},
        CardCase{"done",
                 Older::finished(3),
                 u"lock.fill"_s,
                 u"Your older scripts are encrypted"_s,
                 {u"Only you can read them now."_s},
                 {},
                 true,
                 false,
                 std::nullopt},
        CardCase{"failedEncrypt",
                 Older::failed(
                     u"Encrypting stopped before it finished. 3 of 10 are encrypted, and the rest are as they were."_s,
                     u"7K2QF-M9XWA"_s, Older::Retry::encrypt),
                 u"lock.open"_s,
                 u"Encrypting stopped"_s,
                 {u"Encrypting stopped before it finished. 3 of 10 are encrypted, and the rest are as they were."_s},
                 {u"Try Again"_s},
                 true,
                 false,
                 u"7K2QF-M9XWA"_s},
        CardCase{"failedCopy",
                 Older::failed(u"Your copy couldn't be made. Nothing was changed. Try again in a moment."_s,
                               std::nullopt, Older::Retry::copy),
                 u"lock.open"_s,
                 u"Your copy wasn’t made"_s,
                 {u"Your copy couldn't be made. Nothing was changed. Try again in a moment."_s},
                 {u"Try Again"_s},
                 true,
                 false,
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OlderScriptsCard, progressBarCountsAgainstAtLeastOne)
{
    auto controller = migratingController();
    Testing::setOlderScripts(*controller, Older::running(0, 0));
    OlderScriptsCard card(*controller, 3, 0);

    // A Qt progress bar with minimum and maximum both at 0 turns into a busy indicator. Keeping
    // the maximum at 1 or more shows 0 of 0 as an empty bar.
    EXPECT_EQ(card.progressBar()->maximum(), 1);
    EXPECT_EQ(card.progressBar()->value(), 0);
    // The card is already built, so this checks that the bar follows the controller. At 7 of 20
    // the numbers go in as they are, not as a percentage.
    Testing::setOlderScripts(*controller, Older::running(7, 20));
    EXPECT_EQ(card.progressBar()->maximum(), 20);
    EXPECT_EQ(card.progressBar()->value(), 7);
    EXPECT_LE(card.progressBar()->maximumWidth(), 240);
}

TEST(OlderScriptsCard, copyAndTryAgainAskForAFolderAndOnlyAConfirmedOneGoesOn)
{
    auto controller = migratingController();
    int asked = 0;
    // Keeps what the card wants done with the chosen folder, so the test can play the writer's
    // answer later or leave it out.
    std::function<void(const QUrl&)> confirm;
    OlderScriptsCard card(*controller, 3, 0, nullptr, [&](QWidget*, std::function<void(const QUrl&)> then) {
        ++asked;
        confirm = std::move(then);
    });
    card.show();

    card.copyButton()->click();
    EXPECT_EQ(asked, 1);
    // Not confirmed: nothing changes. Confirmed without a migration service: the controller declines.
    EXPECT_EQ(controller->olderScripts(), Older::idle());
    confirm(QUrl::fromLocalFile(u"/tmp/copies"_s));
    EXPECT_EQ(controller->olderScripts(), Older::idle());

    // A failed copy is retried from the start, which needs a folder, so the chooser is asked a
    // second time.
    Testing::setOlderScripts(*controller, Older::failed(u"No."_s, std::nullopt, Older::Retry::copy));
    card.tryAgainButton()->click();
    EXPECT_EQ(asked, 2);
    // A failed encryption needs no folder: the same button goes another way and the count stays at
    // 2.
    Testing::setOlderScripts(*controller, Older::failed(u"No."_s, std::nullopt, Older::Retry::encrypt));
    card.tryAgainButton()->click();
    EXPECT_EQ(asked, 2);
}

TEST(OlderScriptsCard, closeHidesTheCardAndResetsAnIdleState)
{
    auto controller = migratingController();
    // Both counts below are 0, so only the finished state keeps this card up.
    Testing::setOlderScripts(*controller, Older::finished(3));
    OlderScriptsCard card(*controller, 0, 0);
    card.show();
    ASSERT_TRUE(card.isVisible());

    // One click does three things: it sets the hidden flag, returns the finished state to idle,
    // and takes the card off the screen.
    card.closeButton()->click();

    EXPECT_TRUE(controller->olderScriptsCardHidden());
    EXPECT_EQ(controller->olderScripts(), Older::idle());
    EXPECT_FALSE(card.isVisible());
}
