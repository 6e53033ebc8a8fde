// The settings window as the writer sees it: its tabs, each setting through its control and a restart,
// and a PNG of every tab and state.
#include "crypto_screens/EncryptionSettingsSection.h"
#include "recovery/AutosaveIntervalControl.h"
#include "settings/NativeAccountSettingsPane.h"
#include "settings/NativeAutoSaveSettingsSection.h"
#include "settings/window/AutosaveSettingsPane.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"
#include "model/QuirewellDocumentModel.h"
#include "settings/window/CrashReportSettingsSection.h"
#include "settings/window/ListenAndAnalysisSettingsSection.h"
#include "settings/window/NativeAutocorrectSettings.h"
#include "settings/window/NativeGeneralSettings.h"
#include "settings/window/NativePrivacySettings.h"
#include "settings/window/SettingsViewFixture.h"
#include "window/NativeSwitchToggle.h"

#include "listen_optin/NativeListenAndAnalysisAccount.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;
using Tab = NativeSettingsView::Tab;

namespace {

// A null result means the view shows a pane of another class, so this both fetches the pane and
// checks which tab is up. Tests that switch tabs call it again instead of keeping the old pointer.
template<typename Pane> Pane* paneOf(NativeSettingsView& view)
{
    return qobject_cast<Pane*>(view.pane());
}

} // namespace

// Titles are matched letter for letter: case, the hyphen in "Auto-Save" and a leading space all
// count. Anything else, the empty string included, gives nullopt rather than a default tab.
TEST(SettingsTabsTest, TabsAreMadeOnlyFromTheirExactTitles)
{
    EXPECT_EQ(NativeSettingsView::tab(u"Auto-Save"_s), Tab::autosave);
    EXPECT_EQ(NativeSettingsView::tab(u"Privacy"_s), Tab::privacy);
    for (const QString& wrong : {u"account"_s, u"Autosave"_s, u" General"_s, u""_s})
        EXPECT_EQ(NativeSettingsView::tab(wrong), std::nullopt) << wrong.toStdString();
}

TEST_F(SettingsViewFixture, TheWindowOpensOnAccountAndKeepsItsSizeOnEveryTab)
{
    makeObjects(false);
    auto view = makeView();

    EXPECT_EQ(view->selectedTab(), Tab::account);
    EXPECT_NE(paneOf<NativeAccountSettingsPane>(*view), nullptr);
    QStringList titles;
    // Walking allTabs checks the order of the segments as well as their wording, so a tab moved in
    // the list fails here too.
    for (const Tab tab : NativeSettingsView::allTabs)
        titles.append(view->segment(tab)->text());
    EXPECT_EQ(titles, (QStringList{u"Account"_s, u"General"_s, u"Auto-Save"_s, u"Autocorrect"_s, u"Privacy"_s}));
    save(*view, u"tab-account-signed-out"_s);

    const struct {
        Tab tab;
        const char* png;
    } tabs[] = {{Tab::general, "tab-general"},
                {Tab::autosave, "tab-autosave-signed-out"},
                {Tab::autocorrect, "tab-autocorrect"},
                {Tab::privacy, "tab-privacy"}};
    // The tabs are reached by clicking their segments, as a writer would, and the size is compared
    // after each click because a pane that asks for more room could otherwise stretch the window.
    for (const auto& t : tabs) {
        view->segment(t.tab)->click();
        EXPECT_EQ(view->selectedTab(), t.tab);
        EXPECT_TRUE(view->pane()->isVisible());
        EXPECT_EQ(view->size(), QSize(610, 560));
        save(*view, QString::fromLatin1(t.png));
    }
    QWidget* privacy = view->pane();
    view->segment(Tab::privacy)->click();
    EXPECT_EQ(view->pane(), privacy) << "the selected segment again changes nothing";
}

TEST_F(SettingsViewFixture, TheGeneralToggleRoundTripsThroughARestart)
{
    makeObjects(false);
    {
        // The inner block destroys this view before restart(), so the toggle read afterwards
        // belongs to a new view that can know the choice only from what was stored.
        auto view = makeView();
        view->select(Tab::general);
        QCheckBox* toggle = paneOf<NativeGeneralSettings>(*view)->intelligenceToggle();
        EXPECT_TRUE(toggle->isChecked()) << "on at first launch";
        toggle->click();
        EXPECT_FALSE(m_intelligence->isEnabled());
    }
    restart();
    auto view = makeView();
    view->select(Tab::general);
    EXPECT_FALSE(paneOf<NativeGeneralSettings>(*view)->intelligenceToggle()->isChecked());
    // The key is spelled out on purpose: if it were renamed, a choice already stored under it
    // would no longer be found, and this line fails first.
    EXPECT_EQ(m_defaults->boolValue(u"quirewell-native-intelligence-v1"_s), false);
    QStringList shown;
    for (const QLabel* label : view->pane()->findChildren<QLabel*>())
        shown.append(label->text());
    EXPECT_TRUE(shown.contains(u"~/Documents/Quirewell"_s));
}

TEST_F(SettingsViewFixture, TheAutosavePaneDimsTheIntervalAndKeepsItInRange)
{
    makeObjects(false);
    auto view = makeView();
    view->select(Tab::autosave);
    auto* pane = paneOf<AutosaveSettingsPane>(*view);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->cloudSection()->isVisible()) << "signed out: no cloud section";

    // The starting state is not assumed. The toggle is clicked only when it is off, so the range
    // checks below run with the interval enabled.
    if (!pane->toggle()->isChecked())
        pane->toggle()->click();
    EXPECT_TRUE(pane->interval()->isEnabled());
    // The interval is held between 1 and 120 minutes: 0 is stored as 1, 500 as 120, and 7 stays 7.
    // The 7 comes last because the checks after the loop and after the restart expect it.
    for (const auto& [typed, stored] : {std::pair{0, 1}, std::pair{500, 120}, std::pair{7, 7}}) {
        pane->interval()->field()->setText(QString::number(typed));
        // QLineEdit::setText() does not emit editingFinished, so the signal is sent by hand. The
        // value then also goes through setMinutes(), and the check sees the result of both steps.
        Q_EMIT pane->interval()->field()->editingFinished();
        pane->interval()->setMinutes(typed);
        EXPECT_EQ(m_autosave->intervalMinutes(), stored) << typed;
    }
    pane->toggle()->click();
    EXPECT_FALSE(pane->interval()->isEnabled());
    EXPECT_EQ(pane->explanationLabel()->text(),
              u"Your script file changes only when you choose Save. Closing a script "
              u"with unsaved changes asks first."_s);
    EXPECT_EQ(m_autosave->intervalMinutes(), 7) << "the interval keeps its value while dimmed";
    save(*view, u"tab-autosave-off"_s);

    // Both values are read from the settings object and not from the pane, so this shows that the
    // off state and the dimmed interval were each stored.
    restart();
    EXPECT_FALSE(m_autosave->isEnabled());
    EXPECT_EQ(m_autosave->intervalMinutes(), 7);
}

// "Kept in" names the folder the unsaved changes really go to: a recovery copy written by the
// application's own store is found in the folder the row names.
TEST_F(SettingsViewFixture, TheAutosavePaneNamesTheFolderItsCopiesAreIn)
{
    makeObjects(false);
    auto view = makeView();
    view->select(Tab::autosave);
    auto* pane = paneOf<AutosaveSettingsPane>(*view);
    ASSERT_NE(pane, nullptr);
    QString named;
    // The row is found by its structure: the label reading "Kept in", then another label under the
    // same parent. If the row gained a third label, the last one found would be taken as the
    // folder.
    for (QLabel* label : pane->findChildren<QLabel*>())
        if (label->text() == u"Kept in"_s)
            for (QLabel* value : label->parentWidget()->findChildren<QLabel*>())
                if (value != label)
                    named = value->text();
    EXPECT_EQ(named, u"~/.local/share/Quirewell"_s);
    ASSERT_TRUE(named.startsWith(u"~/"_s));
    // mid(1) drops only the tilde and keeps the slash, so "~/.local/share/Quirewell" becomes the
    // home path followed by "/.local/share/Quirewell". The assertion above makes sure there is a
    // tilde to drop.
    const QString folder = QDir::homePath() + named.mid(1);

    const ScreenplayStores stores = ScreenplayStores::application();
    const QUuid copy = QUuid::createUuid();
    stores.recovery->save(QuirewellDocumentModel::blank(u"Kept"_s), copy, u"Kept"_s, QString(),
                          QDateTime::currentDateTimeUtc());
    // The disk is looked at only after flush(). From here on the checks are EXPECTs, not ASSERTs,
    // so a failure still reaches the remove() below and the copy does not stay behind in the
    // folder.
    stores.recovery->flush();
    EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    // The added slash makes this a test for a real subfolder. Without it a sibling whose name
    // merely begins with the same letters, such as "Quirewell-old", would pass as well.
    EXPECT_TRUE(QDir(stores.recovery->directory()).absolutePath().startsWith(QDir(folder).absolutePath() + u'/'))
        << stores.recovery->directory().toStdString();
    EXPECT_FALSE(QDir(stores.recovery->directory()).entryList({u"*.qwg"_s}, QDir::Files).isEmpty());
    save(*view, u"tab-autosave-kept-in"_s);
    stores.recovery->remove(copy);
    stores.recovery->flush();
}

TEST_F(SettingsViewFixture, SignedInTheAutosavePaneBeginsWithTheCloudSwitch)
{
    makeObjects(true);
    auto view = makeView();
    view->select(Tab::autosave);
    auto* pane = paneOf<AutosaveSettingsPane>(*view);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->cloudSection()->isVisible());

    // The account's starting value is read rather than assumed. What counts is that one click
    // flips it and that the flipped value is still there after the restart.
    const bool before = m_cloud->newScriptsUseAutoSave();
    pane->cloudSection()->toggle()->click();
    EXPECT_EQ(m_cloud->newScriptsUseAutoSave(), !before);
    save(*view, u"tab-autosave-signed-in"_s);
    save(*view->segment(Tab::account)->window(), u"window-signed-in"_s);
    view->select(Tab::account);
    save(*view, u"tab-account-signed-in"_s);

    restart();
    EXPECT_EQ(m_cloud->newScriptsUseAutoSave(), !before);
}

TEST_F(SettingsViewFixture, AutocorrectEditsAreStoredAtOnceAndTheSelectionSurvivesTabs)
{
    makeObjects(false);
    auto view = makeView();
    view->select(Tab::autocorrect);
    auto* tab = paneOf<NativeAutocorrectSettings>(*view);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->table()->rowCount(), 29);
    EXPECT_TRUE(tab->replaceToggle()->isChecked());
    EXPECT_TRUE(tab->scanToggle()->isChecked());
    EXPECT_TRUE(tab->askToggle()->isChecked());
    EXPECT_FALSE(tab->removeButton()->isEnabled());

    // Two rows are added so that the restart can tell them apart: the second gets text and is
    // kept, the first stays empty and is dropped. The row count goes from 29 to 31 here.
    tab->addButton()->click();
    tab->addButton()->click();
    EXPECT_EQ(tab->table()->rowCount(), 31);
    EXPECT_EQ(view->selectedReplacementID(), m_autocorrect->replacements().last().id);
    EXPECT_TRUE(tab->removeButton()->isEnabled());

    // A keystroke in a cell is stored at once.
    tab->table()->setCurrentCell(30, 0);
    tab->table()->editItem(tab->table()->item(30, 0));
    // The line edit exists as a child of the table only while a cell is being edited, so a null
    // pointer here means that editItem() did not open the cell.
    auto* editor = tab->table()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // No Enter is pressed and the focus does not move, so the text can have reached the settings
    // only through the keystrokes themselves.
    QTest::keyClicks(editor, u"qwx"_s);
    EXPECT_EQ(m_autocorrect->replacements().last().replace, u"qwx"_s);
    // The row is remembered by its id and not by its index or table item, because the pane is
    // fetched anew after the tab change.
    const QUuid edited = m_autocorrect->replacements().last().id;

    tab->scanToggle()->click();
    EXPECT_TRUE(tab->askToggle()->isChecked()) << "the two switches are independent";

    view->select(Tab::general);
    view->select(Tab::autocorrect);
    tab = paneOf<NativeAutocorrectSettings>(*view);
    // The selection is asked of the view, not of the pane, which is why it can outlast a switch to
    // General and back. The Remove button must then be enabled again to match it.
    EXPECT_EQ(view->selectedReplacementID(), edited);
    EXPECT_TRUE(tab->removeButton()->isEnabled());
    save(*view, u"tab-autocorrect-edited"_s);

    // A built-in that is removed comes back after a restart; the empty added row is not kept.
    tab->table()->selectRow(0);
    // The text has to be read before the click, because afterwards first() is a different
    // replacement.
    const QString removed = m_autocorrect->replacements().first().replace;
    tab->removeButton()->click();
    EXPECT_FALSE(tab->removeButton()->isEnabled());
    EXPECT_FALSE(view->selectedReplacementID().has_value());
    view.reset();
    restart();
    QStringList texts;
    for (const AutocorrectReplacement& r : m_autocorrect->replacements())
        texts.append(r.replace);
    EXPECT_TRUE(texts.contains(removed));
    EXPECT_TRUE(texts.contains(u"qwx"_s));
    EXPECT_EQ(texts.size(), 30) << "29 built-ins and the one typed row";
    EXPECT_FALSE(m_autocorrect->formatAssistantBeforePrinting());
}

TEST_F(SettingsViewFixture, PrivacyShowsItsSectionsInOrderAndEachSwitchRoundTrips)
{
    makeObjects(false);
    auto view = makeView();
    view->select(Tab::privacy);
    auto* privacy = paneOf<NativePrivacySettings>(*view);
    ASSERT_NE(privacy, nullptr);
    ASSERT_NE(privacy->encryptionSection(), nullptr);
    // mapTo() brings the four positions into the pane's own coordinates. A plain y() is relative
    // to each widget's parent and could not be compared across sections.
    const int encryptionY = privacy->encryptionSection()->mapTo(privacy, QPoint()).y();
    const int listenY = privacy->listenSection()->mapTo(privacy, QPoint()).y();
    const int analyticsY = privacy->analyticsToggle()->mapTo(privacy, QPoint()).y();
    const int crashY = privacy->crashSection()->mapTo(privacy, QPoint()).y();
    // The first pair may share the same top edge, while the two comparisons that follow need a
    // strictly lower position.
    EXPECT_LE(encryptionY, listenY);
    EXPECT_LT(listenY, analyticsY);
    EXPECT_LT(analyticsY, crashY);

    EXPECT_FALSE(privacy->analyticsToggle()->isChecked()) << "analytics are opt-in";
    EXPECT_TRUE(privacy->crashSection()->toggle()->isChecked()) << "crash reports are on unless turned off";
    EXPECT_TRUE(privacy->listenSection()->toggle()->isChecked()) << "Listen and Analysis are on unless turned off";
    privacy->analyticsToggle()->click();
    privacy->crashSection()->toggle()->click();
    privacy->listenSection()->toggle()->click();
    // Three switches were clicked, but just the analytics one reports a consent, once and with
    // true. The crash and Listen clicks must add nothing to this list.
    EXPECT_EQ(m_consents, QList<bool>{true});
    privacy->crashSection()->diagnosticsButton()->click();
    EXPECT_EQ(m_diagnosticsShown, 1);
    EXPECT_EQ(privacy->crashSection()->diagnosticsButton()->text(), u"Send Diagnostics…"_s);

    view.reset();
    restart();
    EXPECT_TRUE(m_analytics->isEnabled());
    EXPECT_FALSE(m_crash->isEnabled());
    // Each choice is checked twice, in the object that acts on it and under its stored key, so
    // neither a changed key nor a value that is stored but not read back can slip through.
    EXPECT_EQ(m_defaults->boolValue(u"analytics.shareAnonymousUsage"_s), true);
    EXPECT_EQ(m_defaults->boolValue(u"crashReports.send"_s), false);
    EXPECT_FALSE(m_optIn->isOnThisComputer());
    EXPECT_EQ(m_defaults->boolValue(u"quirewell-native-listen-analysis-v1"_s), false);
    view = makeView();
    view->select(Tab::privacy);
    EXPECT_FALSE(paneOf<NativePrivacySettings>(*view)->listenSection()->toggle()->isChecked());
}

TEST_F(SettingsViewFixture, TheListenSectionShowsSavingOffHereAndTheSaveError)
{
    // The opt-in follows an account of the reference service; its clock stands still, so only forced
    // refreshes ask the account.
    ReferenceService service;
    const ReferenceService::Account account = service.signIn(u"ada@example.org"_s);
    // The client is handed the addresses of the network manager and the log, so both are declared
    // before it and destroyed after it.
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const NativeCloudAPIClient client(service.baseUrl(), &network, {&log});
    const QDateTime frozen = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    makeObjects(true);
    auto view = makeView();
    view->select(Tab::privacy);
    auto* section = paneOf<NativePrivacySettings>(*view)->listenSection();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->scopeLabel()->text(), ListenAndAnalysisSettingsSection::scopeText(false));
    EXPECT_FALSE(section->errorRow()->isVisible());
    // The two scope checks compare against scopeText() itself. This one pins some of the actual
    // wording, so a wrong text in that function is noticed.
    EXPECT_TRUE(section->scopeLabel()->text().contains(u"this computer only"_s));

    // Turned off while signed out; the account, read once signed in, still has them on.
    section->toggle()->click();
    EXPECT_FALSE(m_optIn->isOnThisComputer());
    waitForTask(m_optIn->followAccount(
        NativeListenAndAnalysisAccount::live(client), [&] { return std::optional(account.token); }, nullptr,
        [&] { return frozen; }));
    // The account has them on and this computer has them off. The toggle shows the combined
    // result, which is off, and the extra label tells the writer why.
    EXPECT_EQ(m_optIn->accountEnabled(), true);
    EXPECT_EQ(section->scopeLabel()->text(), ListenAndAnalysisSettingsSection::scopeText(true));
    EXPECT_TRUE(section->offHereLabel()->isVisible());
    EXPECT_FALSE(section->toggle()->isChecked());
    save(*view, u"tab-privacy-off-on-this-computer"_s);

    // Another device turns them off for the account.
    ASSERT_EQ(
        service.sendJson("PUT", "/api/account/listen-and-analysis", {{u"enabled"_s, false}}, account.token).status,
        200);
    waitForTask(m_optIn->refreshSoon(true));
    // Now the account is off as well, so the switch here is no longer the exception and the label
    // has nothing to explain.
    EXPECT_FALSE(section->offHereLabel()->isVisible());

    // The fault has to be in place before the click. It keeps the PUT unanswered, which holds the
    // section in its saving state long enough to be checked and pictured.
    service.addFault({.method = "PUT", .path = "/api/account/listen-and-analysis", .hold = true});
    section->toggle()->click();
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    EXPECT_TRUE(section->toggle()->isChecked()) << "on while the write runs";
    EXPECT_FALSE(section->offHereLabel()->isVisible());
    save(*view, u"tab-privacy-saving"_s);

    // The held write is closed unanswered; Qt may send it once more, and that one fails too.
    service.addFault({.method = "PUT", .path = "/api/account/listen-and-analysis", .status = 503});
    // The 503 fault is added before this release because a resent PUT would otherwise succeed, and
    // the error row would never appear.
    service.release(1, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_optIn->savingValue(); }));
    // The faults are cleared before the second click, so that the retry reaches the account and
    // can succeed.
    service.clearFaults();
    EXPECT_FALSE(section->toggle()->isChecked());
    EXPECT_TRUE(section->errorRow()->isVisible());
    EXPECT_EQ(section->errorLabel()->text(),
              u"Quirewell couldn't be reached to turn them on for your account. Check "
              u"your connection and try again."_s);
    save(*view, u"tab-privacy-save-error"_s);

    section->toggle()->click();
    EXPECT_FALSE(section->errorRow()->isVisible()) << "the error goes at the next change";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_optIn->savingValue(); }));
    // The account is read with a separate GET rather than through m_optIn, whose toggle already
    // shows the new value while a write is still running.
    const auto stored = service.send("GET", "/api/account/listen-and-analysis", {},
                                     {{"Authorization", "Bearer " + account.token.toUtf8()}});
    EXPECT_EQ(stored.json().value(u"enabled"_s), true) << "the account has them on again";
}
