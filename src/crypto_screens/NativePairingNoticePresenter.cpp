/*
 * Keeps one floating panel in step with the controller's pairing approval. start() subscribes
 * once, and change signals are queued to deliver(), which drops repeats and passes a new value to
 * show(); that creates, refills or removes the panel. The panel has no parent, so the presenter
 * owns it, and it refuses to close until dismiss() has been called.
 */
#include "crypto_screens/NativePairingNoticePresenter.h"

#include "crypto_screens/PairingApprovalView.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The floating panel: a tool window above the others, titled but with no close, minimise or resize
// button. Only the presenter closes it; the writer ends it by answering.
class PairingApprovalPanel : public QWidget {
public:
    PairingApprovalPanel()
        : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("pairingApprovalPanel"));
        setWindowTitle(QCoreApplication::translate("PairingApprovalView", "Unlock your scripts on a new device?"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the window's size to its content's size hint, so a replaced view resizes the panel
        // and the user can't.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    void setContent(QWidget* content)
    {
        // takeAt() hands over the layout item, which must be deleted here. The widget is still the
        // panel's child, so it is hidden at once and deleted from the event loop.
        if (QLayoutItem* old = layout()->takeAt(0)) {
            old->widget()->hide();
            old->widget()->deleteLater();
            delete old;
        }
        layout()->addWidget(content);
        content->show();
        adjustSize();
    }

    void dismiss()
    {
        m_dismissing = true;
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_dismissing)
            event->accept();
        else
            event->ignore();
    }

private:
    bool m_dismissing = false;
};

} // namespace

NativePairingNoticePresenter::NativePairingNoticePresenter(QObject* parent)
    : QObject(parent)
{}

NativePairingNoticePresenter::~NativePairingNoticePresenter()
{
    // The panel is a top-level window without a parent, so nothing else would delete it.
    delete m_panel.data();
}

void NativePairingNoticePresenter::start(NativeEncryptionController* controller)
{
    // A null controller returns before m_observing is set, which leaves a later start() free to
    // work.
    if (m_observing || !controller)
        return;
    m_observing = true;
    m_controller = controller;
    // Delivered on the event loop, the current value first, so a request already waiting shows at once.
    connect(controller, &NativeEncryptionController::pairingApprovalChanged, this,
            &NativePairingNoticePresenter::deliver, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &NativePairingNoticePresenter::deliver, Qt::QueuedConnection);
}

void NativePairingNoticePresenter::deliver()
{
    // The call was queued, so the controller may have been destroyed in the meantime.
    if (!m_controller)
        return;
    const auto approval = m_controller->pairingApproval();
    // The outer optional tells "nothing delivered yet" from "delivered: no request". Two queued
    // signals that find the same value lead to one show().
    if (m_delivered && *m_delivered == approval)
        return;
    m_delivered = approval;
    show(approval, *m_controller);
}

QWidget* NativePairingNoticePresenter::panel() const
{
    return m_panel.data();
}

PairingApprovalView* NativePairingNoticePresenter::view() const
{
    // A dismissed view lives on until the event loop deletes it, so m_view alone could still point
    // to it.
    return m_panel ? m_view.data() : nullptr;
}

void NativePairingNoticePresenter::show(const std::optional<NativeEncryptionController::PairingApproval>& approval,
                                        NativeEncryptionController& controller)
{
    if (!approval) {
        if (m_panel) {
            static_cast<PairingApprovalPanel*>(m_panel.data())->dismiss();
            m_panel->deleteLater();
            // Cleared now, not when the deletion happens, so a request arriving in between gets a
            // new panel.
            m_panel = nullptr;
        }
        return;
    }
    const bool made = !m_panel;
    if (made)
        m_panel = new PairingApprovalPanel;
    auto* panel = static_cast<PairingApprovalPanel*>(m_panel.data());
    m_view = new PairingApprovalView(controller, *approval);
    panel->setContent(m_view);
    if (made) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // Centred after the content is set, since the size comes from it. A 400 × 300 frame on
            // an available area of 1920 × 1040 at the origin lands at (760, 370).
            QRect frame = panel->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            panel->move(frame.topLeft());
        }
    }
    panel->show();
    if (made) {
        // Best effort: some desktops (Wayland) decide themselves whether a window may ask for attention.
        QApplication::alert(panel);
        ++m_attentionRequests;
    }
    // Runs for a replaced request too, whereas the alert and its count belong to a new panel.
    WindowPlacement::bringForward(*panel);
}
