/*
 * Builds the panel that shows one pairing code and turns the writer's answer into a call on the
 * controller. Clicks and keyboard shortcuts meet at the two buttons, whose handlers call
 * approvePairing() or declinePairing(). The view holds no progress or error state of its own: the
 * controller's change signals lead to refresh(), which reads it all anew. The code is set once at
 * construction, and refresh() does not touch it.
 */
#include "crypto_screens/PairingApprovalView.h"

#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "crypto_screens/PairingCodeText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Returns `text` itself when no translation is installed for this context.
QString pairingApprovalText(const char* text)
{
    return QCoreApplication::translate("PairingApprovalView", text);
}

} // namespace

PairingApprovalView::PairingApprovalView(NativeEncryptionController& controller,
                                         NativeEncryptionController::PairingApproval approval, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_approval(std::move(approval))
{
    // A child widget does not fill its background by default, so what lies behind the panel would
    // show through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFixedWidth(panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(18);

    layout->addWidget(new EncryptionSheetHeader(
        QStringLiteral("laptopcomputer.and.iphone"), pairingApprovalText("Unlock your scripts on a new device?"),
        pairingApprovalText(
            "A device signed in to your account is asking for your key. Approve only if it shows this same code."),
        this));
    m_code = new PairingCodeText(m_approval.code, this);
    layout->addWidget(m_code, 0, Qt::AlignHCenter);
    m_error = new EncryptionErrorText(this);
    layout->addWidget(m_error);

    auto* row = new QHBoxLayout;
    m_decline = new QPushButton(pairingApprovalText("Decline"), this);
    m_decline->setAutoDefault(false);
    row->addWidget(m_decline);
    row->addStretch();
    m_progress = makeSmallProgress(this);
    row->addWidget(m_progress);
    m_approve = new QPushButton(pairingApprovalText("Approve"), this);
    EncryptionScreenStyle::makeDefaultAction(*m_approve);
    row->addWidget(m_approve);
    layout->addLayout(row);

    auto* note = EncryptionScreenStyle::wrappingLabel(
        pairingApprovalText("If you didn't just start this, decline. Nothing is shared unless you approve."), this);
    note->setFont(EncryptionScreenStyle::font(EncryptionScreenStyle::TextStyle::caption));
    note->setAlignment(Qt::AlignHCenter);
    EncryptionScreenStyle::setTextColor(*note, EncryptionScreenStyle::secondary(*this));
    layout->addWidget(note);

    // The panel is no dialog, so Return and Escape are bound here.
    auto* approveKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // Qt reports the keypad's key as Key_Enter, apart from Key_Return, so each needs its own
    // shortcut.
    auto* enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    auto* declineKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Going through click() keeps the keys in step with the buttons: click() does nothing on a
    // disabled button, so Return is ignored while the controller works. refresh() leaves Decline
    // enabled, so Escape still declines then.
    for (QShortcut* key : {approveKey, enterKey})
        connect(key, &QShortcut::activated, m_approve, &QPushButton::click);
    connect(declineKey, &QShortcut::activated, m_decline, &QPushButton::click);
    connect(m_approve, &QPushButton::clicked, this, [this] {
        if (m_approve->isEnabled())
            m_controller.approvePairing();
    });
    connect(m_decline, &QPushButton::clicked, this, [this] { m_controller.declinePairing(); });

    for (auto signal :
         {&NativeEncryptionController::isWorkingChanged, &NativeEncryptionController::approvalErrorChanged,
          &NativeEncryptionController::approvalSupportCodeChanged})
        connect(&m_controller, signal, this, &PairingApprovalView::refresh);
    // The signals report later changes only; this call shows the state the controller is already
    // in.
    refresh();
}

void PairingApprovalView::refresh()
{
    const bool working = m_controller.isWorking();
    m_approve->setEnabled(!working);
    m_progress->setVisible(working);
    // Message and support code have separate signals, but both are read on each call, so whichever
    // signal comes last leaves a matching pair on screen.
    m_error->setError(m_controller.approvalError(), m_controller.approvalSupportCode());
}
