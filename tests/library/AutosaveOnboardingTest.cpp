/*
 * Drives the autosave onboarding sheet through its buttons, keys and switch, then checks what
 * reached the preferences object and the raw defaults beneath it. The fixture's preferences, sheet
 * and stored-value readers share one home, so a click on the sheet shows up in the readers. Tests
 * that need a different start or a different completion callback build their own preferences and
 * view over the same defaults.
 */
#include "LibraryTestSupport.h"

#include "recovery/AutosaveIntervalControl.h"
#include "library/AutosaveOnboardingView.h"
#include "recovery/AutosavePreferences.h"
#include "support/TestPaths.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Declaration order matters here: preferences is built from the defaults of home, and sheet from
// preferences. Destruction runs in reverse, so the sheet goes before the objects it was given.
class AutosaveOnboarding : public ::testing::Test {
protected:
    LibraryHome home;
    AutosavePreferences preferences{home.defaults(), false, nullptr};
    int completions = 0;
    AutosaveOnboardingView sheet{preferences, [this] { ++completions; }};

    // These readers go past the preferences object, so an empty optional tells "nothing stored"
    // apart from a default value.
    std::optional<bool> storedEnabled() { return home.defaults().boolValue(AutosavePreferences::enabledKey); }
    std::optional<qint64> storedInterval() { return home.defaults().intValue(AutosavePreferences::intervalMinutesKey); }
    std::optional<bool> storedAnswered()
    {
        return home.defaults().boolValue(AutosavePreferences::onboardingCompletedKey);
    }
};

TEST_F(AutosaveOnboarding, startsSwitchedOnAtFifteenMinutesWhateverIsStored)
{
    home.defaults().setBool(AutosavePreferences::enabledKey, false);
    home.defaults().setInt(AutosavePreferences::intervalMinutesKey, 90);
    // Built after the two writes, so off and 90 are already in the defaults when the sheet is
    // made, and the sheet must still propose on and 15.
    AutosavePreferences stored(home.defaults(), false, nullptr);
    AutosaveOnboardingView fresh(stored, {});

    EXPECT_TRUE(fresh.enablesAutosave());
    EXPECT_EQ(fresh.intervalMinutes(), 15);
    EXPECT_EQ(fresh.intervalControl()->unitText(), "minutes");
    EXPECT_FALSE(stored.onboardingCompleted());

    fresh.show();
    EXPECT_TRUE(fresh.grab().save(QwTest::artifactDir() + "/autosave-onboarding-sheet.png"));
}

TEST_F(AutosaveOnboarding, useTheseSettingsStoresTheChoiceAndCompletesOnce)
{
    sheet.intervalControl()->setMinutes(30);
    QTest::mouseClick(sheet.useSettingsButton(), Qt::LeftButton);

    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(preferences.onboardingCompleted());
    EXPECT_TRUE(preferences.isEnabled());
    EXPECT_EQ(preferences.intervalMinutes(), 30);
    EXPECT_EQ(storedEnabled(), true);
    EXPECT_EQ(storedInterval(), 30);
    EXPECT_EQ(storedAnswered(), true);
    // A second preferences object over the same defaults stands in for the next launch.
    EXPECT_TRUE(AutosavePreferences(home.defaults(), false, nullptr).onboardingCompleted()) << "kept across launches";
}

TEST_F(AutosaveOnboarding, notNowTurnsSavingInPlaceOffAndKeepsTheIntervalShown)
{
    sheet.intervalControl()->setMinutes(45);
    QTest::mouseClick(sheet.notNowButton(), Qt::LeftButton);

    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(preferences.isEnabled());
    EXPECT_EQ(storedEnabled(), false);
    EXPECT_EQ(storedInterval(), 45);
    EXPECT_EQ(storedAnswered(), true);
}

TEST_F(AutosaveOnboarding, theSwitchGreysTheIntervalAndKeepsItsValue)
{
    // One minute tests the singular unit, and as it differs from the initial 15, a value reset by
    // the switch would show.
    sheet.intervalControl()->setMinutes(1);
    EXPECT_EQ(sheet.intervalControl()->unitText(), "minute");
    sheet.toggle()->setChecked(false);
    EXPECT_FALSE(sheet.intervalControl()->isEnabled());
    EXPECT_EQ(sheet.intervalMinutes(), 1);
    sheet.toggle()->setChecked(true);
    EXPECT_TRUE(sheet.intervalControl()->isEnabled());
    EXPECT_EQ(sheet.intervalMinutes(), 1);

    // Off, "Use These Settings" answers as "Not Now" does.
    sheet.toggle()->setChecked(false);
    sheet.useTheseSettings();
    EXPECT_EQ(storedEnabled(), false);
    EXPECT_EQ(storedInterval(), 1);
}

TEST_F(AutosaveOnboarding, eachAnswerClosesTheSheetWhateverThePresenterDoes)
{
    // Runs four cases: either button, with a presenter that closes the sheet itself or one that
    // merely takes note.
    for (const bool notNow : {true, false}) {
        for (const bool presenterCloses : {false, true}) {
            SCOPED_TRACE(std::string(notNow ? "Not Now" : "Use These Settings")
                         + (presenterCloses ? ", presenter closes it" : ", presenter takes note"));
            AutosavePreferences answered(home.defaults(), false, nullptr);
            // The callback is created before the view exists, so it reaches the view through this
            // pointer, which must be set before the click.
            AutosaveOnboardingView* asked = nullptr;
            std::optional<bool> presenterClosed;
            AutosaveOnboardingView view(answered, [&] {
                if (presenterCloses)
                    presenterClosed = asked->close();
            });
            asked = &view;
            view.show();

            QTest::mouseClick(notNow ? view.notNowButton() : view.useSettingsButton(), Qt::LeftButton);

            EXPECT_TRUE(answered.onboardingCompleted());
            EXPECT_FALSE(view.isVisible());
            if (presenterCloses) {
                // The optional is compared with true, so this fails both when the close was
                // refused and when the callback did not run.
                EXPECT_EQ(presenterClosed, true) << "the presenter's close goes through";
            }
        }
    }
}

TEST_F(AutosaveOnboarding, returnAnswersAndEscapeDoesNot)
{
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    // close() returns false when the widget refuses the close event, which is how an unanswered
    // sheet stays open.
    EXPECT_FALSE(sheet.close()) << "only the buttons close the sheet";
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(storedAnswered().has_value()) << "nothing is stored";

    // Return gives the same answer as "Use These Settings" with the sheet untouched: on, at 15
    // minutes.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(storedEnabled(), true);
    EXPECT_EQ(storedInterval(), 15);
}

TEST_F(AutosaveOnboarding, intervalsAreKeptWithinOneToOneHundredTwentyMinutes)
{
    struct Case {
        int given;
        int stored;
    };
    // Values outside the range move to the nearer end (-5 becomes 1, 500 becomes 120), while 1 and
    // 120 themselves pass unchanged.
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{120, 120}, Case{500, 120}}) {
        preferences.completeOnboarding(true, c.given);
        EXPECT_EQ(preferences.intervalMinutes(), c.stored) << c.given;
        EXPECT_EQ(storedInterval(), c.stored) << c.given;
    }
    // A number typed into the sheet's field is stored within the range too.
    sheet.intervalControl()->setMinutes(0);
    // Just the stored result is checked, so it does not matter whether the control or the
    // preferences raise 0 to 1.
    sheet.useTheseSettings();
    EXPECT_EQ(storedInterval(), 1);
}
