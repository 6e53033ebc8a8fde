#pragma once

#include "app/QuirewellServices.h"

#include <QObject>

#include <memory>

class NativeCloudNotifications;
class NativeIdentityRequests;
class NativeKeychain;
class NativePairingNoticePresenter;
class NativeSharedClock;
class NativeSupportLog;
class QuirewellAccount;
class QuirewellAnalytics;

// The application's encryption controller over the signed-in account, and the approval panel's presenter
// that watches it. Launch starts the presenter; the controller refreshes then and whenever the
// application becomes active again. Main thread only.
class QuirewellEncryption final : public QObject, public PairingNoticeService {
    Q_OBJECT

public:
    // Over the account's controller; it records through `analytics`, is the re-check of `identities` once its
    // controller is made, keeps its service failures in `supportLog` and tells the cloud library through
    // `notifications` when the older scripts' steps changed it (each optional), and keeps the account key's
    // copies in `keychain`.
    QuirewellEncryption(QuirewellAccount& account, QuirewellAnalytics* analytics, NativeIdentityRequests* identities,
                        NativeSupportLog* supportLog, NativeCloudNotifications* notifications,
                        std::shared_ptr<NativeKeychain> keychain);
    ~QuirewellEncryption() override;

    NativeEncryptionController& controller();

    void startPresenter() override;
    NativeEncryptionController* encryptionController() override { return &controller(); }

private:
    QuirewellAccount& m_account;
    QuirewellAnalytics* m_analytics;
    NativeIdentityRequests* m_identities;
    NativeSupportLog* m_supportLog;
    NativeCloudNotifications* m_notifications;
    std::shared_ptr<NativeKeychain> m_keychain;
    std::unique_ptr<NativeSharedClock> m_clock;
    std::unique_ptr<NativeEncryptionController> m_controller;
    // Made when launch starts it.
    std::unique_ptr<NativePairingNoticePresenter> m_presenter;
};
