// The settings section that decides whether new scripts start in the cloud, and where the settings
// window shows it.
#include "document/NativeAutoSaveCoordinating.h"
#include "document/NativeCloudSyncPreferences.h"
#include "platform/Defaults.h"
#include "settings/NativeAutoSaveSettingsSection.h"
#include "settings/SettingsWindow.h"
#include "support/TestPaths.h"
#include "window/NativeSwitchToggle.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FakeCoordinator final : public NativeAutoSaveCoordinating {
public:
    NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage) const override { return availability; }
    void turnOnAutoSave(ScreenplayDocument&) override {}
    void turnOffAutoSave(ScreenplayDocument&) override {}
    void set(NativeAutoSaveAvailability value)
    {
        // The value is stored before the signal goes out, because a listener asks for the
        // availability again while the signal is being delivered.
        availability = std::move(value);
        Q_EMIT availabilityChanged();
    }
    NativeAutoSaveAvailability availability = NativeAutoSaveAvailability::available();
};

class AutoSaveSettingsTest : public ::testing::Test {
protected:
    // These members are built in the order they are declared, and each of the first four is made
    // from the one before it. They are destroyed in reverse, so the folder is removed only after
    // the objects using the ini file are gone.
    QTemporaryDir m_folder;
    QString m_iniPath = m_folder.filePath(u"defaults.ini"_s);
    Defaults m_defaults{m_iniPath};
    NativeCloudSyncPreferences m_preferences{m_defaults};
    FakeCoordinator m_coordinator;
};

TEST_F(AutoSaveSettingsTest, TheSwitchSetsThePreferenceAndTheLineBeneathSaysWhatItMeans)
{
    struct Case {
        bool value;
        const char* text;
    };
    const Case cases[] = {
        {false,
         "New scripts start as files on this computer. Turn AutoSave on for any script with the switch in "
         "its toolbar."},
        {true,
         "New scripts live in Quirewell Cloud and save themselves as you type, encrypted so only you can read "
         "them. Turn AutoSave off for any script with the switch in its toolbar."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeAutoSaveSettingsSection::explanation(c.value).toStdString(), c.text);

    EXPECT_TRUE(m_preferences.newScriptsUseAutoSave()) << "on while the writer has not chosen";
    // Starting from off makes the later click meaningful: the untouched preference already reads
    // as on, so a switch that did nothing would otherwise pass.
    m_preferences.setNewScriptsUseAutoSave(false);
    NativeAutoSaveSettingsSection section(m_preferences);
    section.show();
    EXPECT_EQ(NativeAutoSaveSettingsSection::title(), u"AutoSave to Quirewell Cloud"_s);
    EXPECT_EQ(NativeAutoSaveSettingsSection::switchTitle(), u"Turn on AutoSave for new scripts"_s);
    EXPECT_FALSE(section.toggle()->isChecked());
    EXPECT_EQ(section.explanationLabel()->text(), NativeAutoSaveSettingsSection::explanation(false));

    QTest::mouseClick(section.toggle(), Qt::LeftButton);

    EXPECT_TRUE(m_preferences.newScriptsUseAutoSave());
    EXPECT_TRUE(section.toggle()->isChecked());
    EXPECT_EQ(section.explanationLabel()->text(), NativeAutoSaveSettingsSection::explanation(true));
    EXPECT_EQ(m_defaults.boolValue(u"quirewell.cloud.newScriptsUseAutoSave"_s), true);
    // A second Defaults opens the same path while the first still exists, so the choice has to be
    // in the file by now.
    m_defaults.sync();
    Defaults reopened(m_iniPath);
    EXPECT_TRUE(NativeCloudSyncPreferences(reopened).newScriptsUseAutoSave()) << "the choice survives a restart";

    // A change made elsewhere reaches the switch.
    m_preferences.setNewScriptsUseAutoSave(false);
    EXPECT_FALSE(section.toggle()->isChecked());
    EXPECT_EQ(section.explanationLabel()->text(), NativeAutoSaveSettingsSection::explanation(false));
}

TEST_F(AutoSaveSettingsTest, TheSettingsWindowShowsTheSectionOnlyWhileSignedIn)
{
    // Writing the field directly emits no signal, which is enough here because the window does not
    // exist yet and reads the value when it is built.
    m_coordinator.availability = NativeAutoSaveAvailability::hidden();
    SettingsWindow window(m_preferences, m_coordinator);
    window.show();
    EXPECT_EQ(window.cloudSection(), nullptr);

    m_coordinator.set(NativeAutoSaveAvailability::unavailable(NativeAutoSaveAvailability::unlockMessage()));
    // Fatal on null, since the lines below call through this pointer.
    ASSERT_NE(window.cloudSection(), nullptr) << "signed in, even before the key is unlocked";
    EXPECT_TRUE(window.cloudSection()->isVisible());
    // The click further down flips the switch, so it has to start from on for the preference to
    // end as false.
    m_preferences.setNewScriptsUseAutoSave(true);
    // A null receiver delivers the waiting layout requests of every object, without running the
    // event loop.
    for (int pass = 0; pass < 3; ++pass) // each layout passes its new height to the one around it
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Only the saving is checked. The picture is left in the artifact folder and its pixels are
    // compared with nothing.
    EXPECT_TRUE(window.grab().save(QwTest::artifactDir() + u"/settings-autosave-cloud-on.png"_s));
    QTest::mouseClick(window.cloudSection()->toggle(), Qt::LeftButton);
    EXPECT_FALSE(m_preferences.newScriptsUseAutoSave());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(window.grab().save(QwTest::artifactDir() + u"/settings-autosave-cloud-off.png"_s));

    m_coordinator.set(NativeAutoSaveAvailability::hidden());
    EXPECT_EQ(window.cloudSection(), nullptr) << "signing out takes the section away";
}

TEST_F(AutoSaveSettingsTest, TheApplicationsSettingsWindowHasNoCloudSectionUntilTheCloudArrives)
{
    // Built without preferences or a coordinator, the window has nothing that could announce a
    // cloud section.
    SettingsWindow window;

    EXPECT_EQ(window.cloudSection(), nullptr);
}

} // namespace
