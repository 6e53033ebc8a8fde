/*
 * Assembles the settings window from sections that come at different times: the Account pane and
 * the encryption section when the application asks for them, and the AutoSave section whenever the
 * coordinator says AutoSave is available. The sections share one column that ends in a stretch,
 * and each insertion picks its index so that the Account pane stays first and the stretch last.
 * Each section is tracked by a pointer that clears itself, which also serves as the test for
 * whether the section already exists.
 */
#include "settings/SettingsWindow.h"

#include "crypto_screens/EncryptionSettingsSection.h"
#include "document/NativeAutoSaveCoordinating.h"
#include "document/NativeCloudSyncPreferences.h"
#include "settings/NativeAccountSettingsPane.h"
#include "settings/NativeAutoSaveSettingsSection.h"

#include "platform/Defaults.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(QWidget* parent)
    : SettingsWindow(std::make_unique<NativeCloudSyncPreferences>(Defaults::standard()),
                     NativeAutoSaveCoordinating::signedOut(), nullptr, nullptr, parent)
{}

// The window borrows both objects. The preferences are held by plain reference and must outlive
// the window; the coordinator is watched through a QPointer and may go earlier.
SettingsWindow::SettingsWindow(NativeCloudSyncPreferences& cloudPreferences, NativeAutoSaveCoordinating& coordinator,
                               QWidget* parent)
    : SettingsWindow(nullptr, nullptr, &cloudPreferences, &coordinator, parent)
{}

// For each pair, either the owned or the borrowed object must be given, as a null in both would be
// dereferenced. The initialisers read m_ownPreferences and m_ownCoordinator after the arguments
// were moved into them, which works because those members are declared first in the class.
SettingsWindow::SettingsWindow(std::unique_ptr<NativeCloudSyncPreferences> ownPreferences,
                               std::unique_ptr<NativeAutoSaveCoordinating> ownCoordinator,
                               NativeCloudSyncPreferences* cloudPreferences, NativeAutoSaveCoordinating* coordinator,
                               QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ownPreferences(std::move(ownPreferences))
    , m_ownCoordinator(std::move(ownCoordinator))
    , m_cloudPreferences(cloudPreferences ? *cloudPreferences : *m_ownPreferences)
    , m_coordinator(coordinator ? coordinator : m_ownCoordinator.get())
{
    setObjectName(QString::fromLatin1(identifier));
    setWindowTitle(QStringLiteral("Settings"));
    resize(560, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->addStretch();
    connect(m_coordinator.data(), &NativeAutoSaveCoordinating::availabilityChanged, this,
            &SettingsWindow::refreshCloudSection);
    // The signal tells only of later changes, so a writer already signed in gets the section here.
    refreshCloudSection();
}

NativeAutoSaveSettingsSection* SettingsWindow::cloudSection() const
{
    return m_cloudSection.data();
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them forward.
SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::showAccount(NativeAccessController& access)
{
    // A second call does nothing, even with a different controller: the first pane stays.
    if (m_accountPane)
        return;
    m_accountPane = new NativeAccountSettingsPane(access, this);
    m_accountPane->setMinimumHeight(260);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_accountPane);
    m_accountPane->show();
}

void SettingsWindow::showEncryption(NativeEncryptionController& controller, std::function<void()> showLibrary)
{
    if (m_encryptionSection)
        return;
    m_encryptionSection = new EncryptionSettingsSection(controller, std::move(showLibrary), this);
    // Below the Account pane, above the closing stretch.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The stretch is the last item, so count() - 1 is its index and the section lands just before
    // it. With an Account pane, an AutoSave section and the stretch, count() is 3 and the section
    // goes in at 2.
    column->insertWidget(column->count() - 1, m_encryptionSection);
}

EncryptionSettingsSection* SettingsWindow::encryptionSection() const
{
    return m_encryptionSection.data();
}

NativeAccountSettingsPane* SettingsWindow::accountPane() const
{
    return m_accountPane.data();
}

// Can be called at any time, since it acts only when the answer and the present section disagree.
// The coordinator is asked about a script kept on this computer, and any answer but Hidden counts
// as signed in. A destroyed coordinator counts as signed out.
void SettingsWindow::refreshCloudSection()
{
    // Signed out, the coordinator hides AutoSave; the section goes with it.
    const bool signedIn = m_coordinator
        && m_coordinator->autoSaveAvailability(NativeScriptStorage::ThisComputer).kind
            != NativeAutoSaveAvailability::Kind::Hidden;
    if (signedIn && !m_cloudSection) {
        m_cloudSection = new NativeAutoSaveSettingsSection(m_cloudPreferences, this);
        // Below the Account pane, when there is one.
        static_cast<QVBoxLayout*>(layout())->insertWidget(m_accountPane ? 1 : 0, m_cloudSection);
        // A child added to a window already on screen stays hidden until shown.
        m_cloudSection->show();
    } else if (!signedIn && m_cloudSection) {
        // Deleting the widget also takes it out of the layout and clears the QPointer, so the next
        // sign-in builds a new section.
        delete m_cloudSection.data();
    }
}
