/*
 * Draws the setup sheet: an outer view that holds one screen at a time, and the choice screen
 * shown first. Data goes one way: a click calls the controller, the controller's signals come
 * back, and the views redraw or swap from its current state. No click handler here changes the
 * screen itself. The controller is held by reference and called at each redraw, so it must outlive
 * both views.
 */
#include "crypto_screens/EncryptionSetupView.h"

#include "crypto_screens/EncryptionDoneView.h"
#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "crypto_screens/RecoveryKeyView.h"
#include "platform/NativeKeychainBackend.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using EncryptionScreenStyle::TextStyle;

namespace {

// Looks texts up under one translation context, which both classes in the file share. A text with
// no translation comes back as written.
QString setupViewText(const char* text)
{
    return QCoreApplication::translate("EncryptionSetupView", text);
}

} // namespace

// --- EncryptionSetupChoice ---

EncryptionSetupChoice::EncryptionSetupChoice(NativeEncryptionController& controller,
                                             std::function<bool()> canSynchronize, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_canSynchronize(std::move(canSynchronize))
{
    QVBoxLayout* layout = makeEncryptionScreenFrame(*this, 22);
    layout->addWidget(new EncryptionSheetHeader(
        QStringLiteral("lock.shield"), setupViewText("Keep your scripts private"),
        setupViewText(
            "Your scripts are encrypted so only you can read them. Not even Quirewell can. Choose how you'd get back "
            "in if you lose this computer."),
        this));

    auto* box = new EncryptionBox(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(14);
    m_iCloudRow = new EncryptionChoiceRow(
        QStringLiteral("icloud"), setupViewText("iCloud Keychain"),
        setupViewText(
            "Every computer signed in to your Apple Account unlocks on its own. Apple encrypts it end to end."),
        box);
    rows->addWidget(m_iCloudRow);
    m_recoveryKeyRow = new EncryptionChoiceRow(
        QStringLiteral("key"), setupViewText("Recovery key"),
        setupViewText("28 letters and numbers you keep somewhere safe, printed or in a password manager."), box);
    rows->addWidget(m_recoveryKeyRow);
    layout->addWidget(box);

    m_error = new EncryptionErrorText(this);
    layout->addWidget(m_error);

    m_actions = new QWidget(this);
    auto* row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    m_progress = makeSmallProgress(m_actions);
    row->addWidget(m_progress);
    row->addStretch();
    m_saveRecoveryKey = new QPushButton(setupViewText("Save a recovery key"), m_actions);
    row->addWidget(m_saveRecoveryKey);
    m_keychain = new QPushButton(setupViewText("Keep it in iCloud Keychain"), m_actions);
    row->addWidget(m_keychain);
    layout->addWidget(m_actions);

    auto* footnote = EncryptionScreenStyle::wrappingLabel(
        setupViewText(
            "Scripts on this computer are never affected. If you lose every device and your recovery key, your cloud "
            "copies can't be read."),
        this);
    footnote->setFont(EncryptionScreenStyle::font(TextStyle::caption));
    footnote->setAlignment(Qt::AlignHCenter);
    EncryptionScreenStyle::setTextColor(*footnote, EncryptionScreenStyle::secondary(*this));
    layout->addWidget(footnote);

    connect(m_saveRecoveryKey, &QPushButton::clicked, this, [this] { m_controller.prepareRecoveryKey(); });
    // Started and left to run: the controller publishes what happens.
    connect(m_keychain, &QPushButton::clicked, this, [this] { m_controller.keepInICloudKeychain(); });
    // The braces work because the three signals have the same signature. One with other parameters
    // would need its own connect.
    for (auto signal :
         {&NativeEncryptionController::errorMessageChanged, &NativeEncryptionController::errorSupportCodeChanged,
          &NativeEncryptionController::isWorkingChanged})
        connect(&m_controller, signal, this, &EncryptionSetupChoice::refresh);
    // Connecting delivers no current value, so the first state is drawn by hand, once every widget
    // it touches exists.
    refresh();
}

// Redraws everything from the present answers. It is public because no signal here reports a
// change in what the keyring can do; setCanSynchronize() calls it directly.
void EncryptionSetupChoice::refresh()
{
    // An empty function counts as no, since calling one would throw.
    const bool synchronizes = m_canSynchronize && m_canSynchronize();
    m_iCloudRow->setVisible(synchronizes);
    m_keychain->setVisible(synchronizes);
    // The one prominent button answers Return: the keychain where it is offered, else the recovery key.
    QPushButton* prominent = synchronizes ? m_keychain : m_saveRecoveryKey;
    // The two buttons can trade roles between redraws, so the plain one is reset first: it gives
    // up the default role and any palette of its own.
    QPushButton* plain = synchronizes ? m_saveRecoveryKey : m_keychain;
    plain->setDefault(false);
    plain->setPalette(QPalette());
    EncryptionScreenStyle::makeDefaultAction(*prominent);
    m_error->setError(m_controller.errorMessage(), m_controller.errorSupportCode());
    const bool working = m_controller.isWorking();
    // Disabling the row disables both buttons in it, so no second operation starts from here while
    // one runs.
    m_actions->setEnabled(!working);
    m_progress->setVisible(working);
}

// --- EncryptionSetupView ---

EncryptionSetupView::EncryptionSetupView(NativeEncryptionController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_canSynchronize([&controller] { return controller.keyringCanSynchronize(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view takes its size from the layout's hint, so it grows or shrinks with each screen
    // swapped in.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(&m_controller, &NativeEncryptionController::setupStageChanged, this, &EncryptionSetupView::follow);
    follow();
}

// Reaches a choice already on screen as well as later ones, because they hold a lambda that reads
// this member at each call. On other screens the cast gives null and nothing is redrawn.
void EncryptionSetupView::setCanSynchronize(std::function<bool()> canSynchronize)
{
    m_canSynchronize = std::move(canSynchronize);
    if (auto* choice = qobject_cast<EncryptionSetupChoice*>(m_current))
        choice->refresh();
}

void EncryptionSetupView::follow()
{
    using Kind = NativeEncryptionController::SetupStage::Kind;
    const auto& stage = m_controller.setupStage();
    // The key counts only in its own stage; elsewhere it is empty, so a leftover key can't force a
    // rebuild.
    const QString key = stage.kind == Kind::recoveryKey ? stage.recoveryKey : QString();
    // The same stage and key keep the screen and whatever state it holds. Going from key A to key
    // B within the recovery stage fails the last test, and a new screen is built.
    if (m_current && m_shownKind == int(stage.kind) && m_shownKey == key)
        return;
    m_shownKind = int(stage.kind);
    m_shownKey = key;

    QWidget* next = nullptr;
    switch (stage.kind) {
    case Kind::choose:
        next = new EncryptionSetupChoice(
            m_controller, [this] { return m_canSynchronize && m_canSynchronize(); }, this);
        break;
    case Kind::recoveryKey:
        next = new RecoveryKeyView(m_controller, key, false, this);
        break;
    case Kind::done:
        next = new EncryptionDoneView(m_controller, EncryptionDoneView::Purpose::setup, this);
        break;
    }
    if (m_current) {
        // The old screen may be in the middle of its own click: it goes once that has returned.
        m_current->hide();
        // The old screen lives until the event loop deletes it, so it leaves the layout now and
        // takes no room beside the new one.
        layout()->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_current = next;
    layout()->addWidget(m_current);
    m_current->show();
    // The first swap runs inside the constructor, before anyone can connect, so a listener hears
    // only of later ones.
    Q_EMIT screenChanged();
}
