#pragma once

#include "app/QuirewellServices.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class NativeAccessController;
class NativeCloudCredentialStore;
class NativeCloudNotifications;
class NativeKeychain;
class NativeListenAudioCache;
class NativeSafetyCodeCache;
class NativeSharedClock;
class NativeSupportLog;
class QuirewellAnalytics;

// The shell's account service over the service area: the account controller (made with the default
// service client, the keyring's session token, the kept identity in the data folder and the system
// browser), the keyring prefetch and the sign-out hook. The controller re-checks the account whenever
// the application becomes active. Main thread only.
class QuirewellAccount final : public QObject, public AccountService {
    Q_OBJECT

public:
    struct Options {
        QUrl baseURL;                                 // empty: the default base URL
        QString identityPath;                         // empty: the data folder's file
        NativeSharedClock* clock = nullptr;           // none: the system clock
        std::function<bool(const QUrl&)> openBrowser; // none: the desktop's browser
        bool observesActivation = true;
        // What signing in and out reach (each optional): the analytics it records through, identifies the
        // user to and resets, the safety codes it forgets and Listen's audio cache it empties.
        QuirewellAnalytics* analytics = nullptr;
        NativeSafetyCodeCache* safetyCodes = nullptr;
        NativeListenAudioCache* listenAudio = nullptr;
        // Where the account's service client keeps its failures and posts what the service says of the
        // account (each optional).
        NativeSupportLog* supportLog = nullptr;
        NativeCloudNotifications* notifications = nullptr;
        // The keyring its session token is kept in and the launch prefetches from (required).
        std::shared_ptr<NativeKeychain> keychain;
    };

    // Its launch restore starts when it is made.
    explicit QuirewellAccount(Options options, QObject* parent = nullptr);
    ~QuirewellAccount() override;

    NativeAccessController& controller() const { return *m_controller; }

    QString credentialService() const override;
    void prefetchKeychain(const QString& service, const QStringList& accounts) override;
    std::optional<QString> loadSessionToken() override;
    void setBeforeSignOut(std::function<QFuture<void>(const QString& userId)> hook) override;
    bool isSignedIn() const override;
    NativeAccessController* accessController() override { return m_controller.get(); }

private:
    std::unique_ptr<NativeSharedClock> m_ownClock;
    std::shared_ptr<NativeKeychain> m_keychain;
    std::shared_ptr<NativeCloudCredentialStore> m_credentials;
    std::unique_ptr<NativeAccessController> m_controller;
};
