#pragma once

#include "service/encryption/NativeEncryptionController.h"

#include <QWidget>

class EncryptionErrorText;
class PairingCodeText;
class QProgressBar;
class QPushButton;

// The approval panel's content: another device asks for the account key; the writer compares the code
// and approves or declines. Both answers act on the controller's own current request.
class PairingApprovalView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 460;

    PairingApprovalView(NativeEncryptionController& controller, NativeEncryptionController::PairingApproval approval,
                        QWidget* parent = nullptr);

    const NativeEncryptionController::PairingApproval& approval() const { return m_approval; }
    PairingCodeText* codeText() const { return m_code; }
    EncryptionErrorText* errorText() const { return m_error; }
    QPushButton* approveButton() const { return m_approve; }
    QPushButton* declineButton() const { return m_decline; }
    QProgressBar* progress() const { return m_progress; }

private:
    void refresh();

    NativeEncryptionController& m_controller;
    NativeEncryptionController::PairingApproval m_approval;
    PairingCodeText* m_code;
    EncryptionErrorText* m_error;
    QPushButton* m_decline;
    QPushButton* m_approve;
    QProgressBar* m_progress;
};
