/*
 * Runs a window-modal dialog whose life follows the controller's sheet value. The presenter hears
 * sheetChanged, or is told to recheck, and opens a dialog for the named sheet; the dialog builds
 * its screen from that value and finishes itself once the controller names another sheet or none.
 * For a new recovery key it swaps between the key and the done screen as the controller's state
 * changes. Attempts by the user to close it are ignored until finish() sets m_finishing.
 */
#include "crypto_screens/NativeEncryptionSheet.h"

#include "crypto_screens/EncryptionDoneView.h"
#include "crypto_screens/EncryptionSetupView.h"
#include "crypto_screens/RecoveryKeyView.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

// --- NativeEncryptionSheet ---

NativeEncryptionSheet::NativeEncryptionSheet(NativeEncryptionController& controller,
                                             NativeEncryptionController::Sheet sheet,
                                             EncryptionUnlockView::Mode unlockMode, QWidget* window)
    : QDialog(window, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_controller(controller)
    , m_sheet(sheet)
{
    setWindowModality(Qt::WindowModal);
    // The dialog deletes itself once closed; the presenter's QPointer then turns null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quirewell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    switch (sheet) {
    case NativeEncryptionController::Sheet::setup:
        m_screen = new EncryptionSetupView(controller, this);
        layout->addWidget(m_screen);
        break;
    case NativeEncryptionController::Sheet::unlock:
        m_screen = new EncryptionUnlockView(controller, unlockMode, this);
        layout->addWidget(m_screen);
        break;
    case NativeEncryptionController::Sheet::newRecoveryKey:
        // Called directly first, because the dialog needs a screen before either signal arrives.
        followRecoveryKey();
        for (auto signal :
             {&NativeEncryptionController::setupStageChanged, &NativeEncryptionController::errorMessageChanged})
            connect(&m_controller, signal, this, &NativeEncryptionSheet::followRecoveryKey);
        break;
    }
    // An empty sheet() also compares unequal to m_sheet, so this covers both a cleared sheet and a
    // move to a different one.
    connect(&m_controller, &NativeEncryptionController::sheetChanged, this, [this] {
        if (m_controller.sheet() != m_sheet)
            finish();
    });
}

QWidget* NativeEncryptionSheet::screen() const
{
    // The setup view is a container for its own steps, so the step it shows now is returned
    // instead of the container.
    if (auto* setup = qobject_cast<EncryptionSetupView*>(m_screen))
        return setup->current();
    return m_screen;
}

void NativeEncryptionSheet::followRecoveryKey()
{
    using Kind = NativeEncryptionController::SetupStage::Kind;
    const auto& stage = m_controller.setupStage();
    // A key is shown only while it waits to be confirmed: after a failed attempt to make a new one the
    // stage may still carry an earlier key whose wrap is gone, and Continue could never succeed.
    const auto pending = m_controller.pendingRecoveryKey();
    const bool showsKey = stage.kind == Kind::recoveryKey && pending && *pending == stage.recoveryKey;
    const QString key = showsKey ? stage.recoveryKey : QString();
    // The m_screen test matters on the first call: with no key to show, key and m_shownKey are
    // both empty, and without it no done screen would be built. Later it keeps the present screen
    // when a signal changes nothing.
    if (m_screen && key == m_shownKey)
        return;
    m_shownKey = key;
    QWidget* next = showsKey ? static_cast<QWidget*>(new RecoveryKeyView(m_controller, key, true, this))
                             : new EncryptionDoneView(m_controller, EncryptionDoneView::Purpose::newRecoveryKey, this);
    if (m_screen) {
        // Hidden and taken out of the layout at once so the two screens never share the sheet.
        // Deletion waits for the event loop, as this slot may be running inside a signal set off
        // by the old screen itself.
        m_screen->hide();
        layout()->removeWidget(m_screen);
        m_screen->deleteLater();
    }
    m_screen = next;
    layout()->addWidget(m_screen);
    m_screen->show();
}

void NativeEncryptionSheet::reject()
{
    // Escape: the screens answer it themselves where they have a cancel action.
}

bool NativeEncryptionSheet::event(QEvent* event)
{
    // The base class handles the event first, then the size is adjusted to the new layout.
    const bool handled = QDialog::event(event);
    // The screens change height as their content changes; the sheet follows.
    if (event->type() == QEvent::LayoutRequest)
        adjustSize();
    return handled;
}

void NativeEncryptionSheet::closeEvent(QCloseEvent* event)
{
    // The title bar's close button: only the controller closes the sheet.
    if (m_finishing)
        event->accept();
    else
        event->ignore();
}

void NativeEncryptionSheet::finish()
{
    if (m_finishing)
        return;
    // Set before done(), so that a close event raised while finishing is accepted and a second
    // call returns early. done() is called directly because reject() is overridden to do nothing.
    m_finishing = true;
    done(QDialog::Rejected);
}

// --- NativeEncryptionSheetPresenter ---

NativeEncryptionSheetPresenter::NativeEncryptionSheetPresenter(NativeEncryptionController& controller, QWidget* window,
                                                               std::function<bool()> heldBack)
    : QObject(window)
    , m_controller(controller)
    , m_window(window)
    , m_heldBack(std::move(heldBack))
{
    connect(&m_controller, &NativeEncryptionController::sheetChanged, this, &NativeEncryptionSheetPresenter::recheck);
    recheck();
}

void NativeEncryptionSheetPresenter::recheck()
{
    const auto sheet = m_controller.sheet();
    // This slot was connected before the dialog's own, so it runs first and the old dialog is
    // still open here. Dropping the pointer lets a different sheet open in the same pass.
    if (m_current && (!sheet || m_current->sheet() != *sheet))
        m_current = nullptr; // it closes itself when the controller's sheet moves on
    // Nothing is remembered when the sheet is held back; it opens at a later sheetChanged or
    // recheck().
    if (!sheet || m_current || !m_window || (m_heldBack && m_heldBack()))
        return;
    m_current = new NativeEncryptionSheet(m_controller, *sheet, EncryptionUnlockView::Mode::options, m_window);
    m_current->open();
}
