#pragma once

#include "app/QuirewellServices.h"

#include <QObject>

#include <memory>

class NativePairingNoticePresenter;
class NativeSharedClock;

// The application's encryption controller over the signed-in account, and the approval panel's presenter
// that watches it. Launch starts the presenter; the controller refreshes then and whenever the
// application becomes active again. Main thread only.
class QuirewellEncryption final : public QObject, public PairingNoticeService {
    Q_OBJECT

public:
    // The application's one, made on first use.
    static QuirewellEncryption& shared();

    QuirewellEncryption();
    ~QuirewellEncryption() override;

    NativeEncryptionController& controller();

    void startPresenter() override;
    NativeEncryptionController* encryptionController() override { return &controller(); }

private:
    std::unique_ptr<NativeSharedClock> m_clock;
    std::unique_ptr<NativeEncryptionController> m_controller;
    // Made when launch starts it.
    std::unique_ptr<NativePairingNoticePresenter> m_presenter;
};
