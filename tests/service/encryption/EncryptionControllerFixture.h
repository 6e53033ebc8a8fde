#pragma once

// Encryption controllers against the reference service. Each "device" has its own session token, its own
// keyring items (a keyring service name of its own over the in-memory keyring), its own authenticator and
// its own record of usage events; devices of the same writer share the account at the service.

#include "service/NativeCloudAPIClient.h"
#include "service/NativeKeychain.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/AccessFakes.h"
#include "support/FakePasskeys.h"
#include "support/ManualClock.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

struct EncryptionDevice {
    QString keyringService;
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    std::optional<NativeEncryptionController::Identity> identity;
    std::shared_ptr<FakePasskeys> passkeys = std::make_shared<FakePasskeys>();
    QStringList events; // "encryption_setup_started", "encryption_unlock_completed unlock_method=recovery_key", …
    std::unique_ptr<NativeEncryptionController> controller;

    NativeEncryptionController& operator*() const { return *controller; }
    NativeEncryptionController* operator->() const { return controller.get(); }

    // The events without their durations, which depend on the clock.
    QStringList eventsNamed(const QString& name) const { return events.filter(name); }
};

class EncryptionControllerTest : public ::testing::Test {
protected:
    using Controller = NativeEncryptionController;
    using Kind = Controller::Status::Kind;

    explicit EncryptionControllerTest(ReferenceService::Options options = {})
        : m_service(options)
    {}

    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning());
        m_service.setClock(m_clock.now());
    }

    // A signed-in device of the writer with this e-mail address; `adjust` may change its services.
    EncryptionDevice& device(const QString& email, const QString& keyringService,
                             const std::function<void(Controller::Services&)>& adjust = {})
    {
        const ReferenceService::Account account = m_service.signIn(email);
        auto device = std::make_unique<EncryptionDevice>();
        device->keyringService = keyringService;
        device->credentials->setToken(account.token);
        device->identity = Controller::Identity{account.userId, email};
        EncryptionDevice* held = device.get();

        Controller::Services services;
        services.api = std::make_shared<NativeCloudAPIClient>(
            m_service.baseUrl(), NativeCloudAPIClient::sharedSession(), NativeCloudAPIClient::Reports{m_clientLog});
        services.credentials = device->credentials;
        services.keychain = m_keychain;
        services.keyStoreService = keyringService;
        services.passkeys = device->passkeys;
        services.relyingParty = Controller::relyingPartyFor(m_service.baseUrl());
        services.identity = [held] { return held->identity; };
        services.clock = &m_clock;
        services.isApplicationActive = [] { return true; };
        services.hooks.capture = [held](const QString& event, const QMap<QString, QString>& properties) {
            QString line = event;
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                if (it.key() != QLatin1String("duration_ms"))
                    line += u' ' + it.key() + u'=' + it.value();
            }
            held->events.append(line);
        };
        if (adjust)
            adjust(services);
        device->controller = std::make_unique<Controller>(std::move(services));
        m_devices.push_back(std::move(device));
        return *held;
    }

    static void run(QCoro::Task<void>&& task) { waitForTask(std::move(task)); }
    template<typename T> static T run(QCoro::Task<T>&& task) { return waitForTask(std::move(task)); }

    // The writer sets encryption up on `device` with a recovery key and confirms it; returns the key text.
    QString setUpWithRecoveryKey(EncryptionDevice& device)
    {
        run(device->refresh());
        EXPECT_EQ(device->status(), Controller::Status::of(Kind::needsSetup));
        device->prepareRecoveryKey();
        const QString shown = device->setupStage().recoveryKey;
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_TRUE(run(device->confirmRecoveryKey(shown.right(4))));
        return shown;
    }

    int accountFetches()
    {
        int count = 0;
        for (const auto& request : m_service.requestLog()) {
            if (request.method == "GET" && request.path == "/api/encryption/account")
                ++count;
        }
        return count;
    }

    ReferenceService m_service;
    ManualClock m_clock;
    NativeSupportLog m_log{nullptr};
    NativeSupportLog* m_clientLog = &m_log; // the support log of the devices made next
    // The keyring of every device, each under a service of its own, with one keychain as in one run.
    std::shared_ptr<MemoryKeychain> m_keyring = std::make_shared<MemoryKeychain>();
    std::shared_ptr<NativeKeychain> m_keychain = NativeKeychain::make(m_keyring);
    std::vector<std::unique_ptr<EncryptionDevice>> m_devices;
};

inline void PrintTo(const NativeEncryptionController::Status& status, std::ostream* out)
{
    static const char* const names[] = {"unavailable", "inactive", "notOffered", "checking",
                                        "needsSetup",  "locked",   "unlocked",   "updateRequired"};
    *out << names[int(status.kind)];
    if (status.kind == NativeEncryptionController::Status::Kind::unavailable)
        *out << "(" << status.message.toStdString() << ")";
}
