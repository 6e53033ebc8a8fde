#pragma once

#include "service/encryption/NativeEncryptionController.h"

#include <QObject>
#include <QPointer>

#include <optional>

class PairingApprovalView;

// Raises the approval panel whenever another device's request waits for an answer here, wherever the
// writer is in the application: a tool window kept above the others, without a close button, that
// exists exactly while the controller holds a request. A replaced request changes the panel's content in
// place; a request after the panel went away gets a fresh, centred panel and a new attention request.
class NativePairingNoticePresenter : public QObject {
    Q_OBJECT

public:
    explicit NativePairingNoticePresenter(QObject* parent = nullptr);
    ~NativePairingNoticePresenter() override;

    // Watches `controller` from now on (a request already waiting is shown at once). Only the first call
    // counts; later ones, with any controller, change nothing. Without a controller there is nothing to
    // watch and a later call may still start.
    void start(NativeEncryptionController* controller);

    // The panel while one is up.
    QWidget* panel() const;
    PairingApprovalView* view() const;
    // How many times the writer's attention was asked for.
    int attentionRequests() const { return m_attentionRequests; }

private:
    void deliver();
    void show(const std::optional<NativeEncryptionController::PairingApproval>& approval,
              NativeEncryptionController& controller);

    QPointer<NativeEncryptionController> m_controller;
    bool m_observing = false;
    // The value last delivered; none until the first delivery.
    std::optional<std::optional<NativeEncryptionController::PairingApproval>> m_delivered;
    QPointer<QWidget> m_panel;
    QPointer<PairingApprovalView> m_view;
    int m_attentionRequests = 0;
};
