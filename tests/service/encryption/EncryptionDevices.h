#pragma once

// Computers of one or more writers, each an encryption controller against one reference service with its
// own session token, its own keyring items (a keyring service name of its own over the in-memory keyring)
// and its own record of usage events. Every computer shares the test's manual clock.

#include "service/NativeCloudAPIClient.h"
#include "service/NativeKeychain.h"
#include "service/NativeSupportLog.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/AccessFakes.h"
#include "support/FakePasskeys.h"
#include "support/ManualClock.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

struct EncryptionComputer {
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    std::optional<NativeEncryptionController::Identity> identity;
    // "event name=value …" in the order sent; durations left out, they follow the clock.
    QStringList events;
    std::unique_ptr<NativeEncryptionController> controller;

    NativeEncryptionController* operator->() const { return controller.get(); }
    QStringList eventsNamed(const QString& name) const
    {
        QStringList named;
        for (const QString& line : events) {
            if (line == name || line.startsWith(name + u' '))
                named.append(line);
        }
        return named;
    }
};

class EncryptionComputersTest : public ::testing::Test {
protected:
    using Controller = NativeEncryptionController;
    using Kind = Controller::Status::Kind;

    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning());
        m_keyring = std::make_shared<MemoryKeychain>();
        NativeKeychain::setBackend(m_keyring);
        NativeKeychain::clearCache();
        m_service.setClock(m_clock.now());
    }

    void TearDown() override
    {
        m_computers.clear();
        NativeKeychain::clearCache();
    }

    // A signed-in computer of the writer with this e-mail address; `adjust` may change its services.
    EncryptionComputer& computer(const QString& email, const QString& keyringService,
                                 const std::function<void(Controller::Services&)>& adjust = {})
    {
        const ReferenceService::Account account = m_service.signIn(email);
        auto made = std::make_unique<EncryptionComputer>();
        made->credentials->setToken(account.token);
        made->identity = Controller::Identity{account.userId, email};
        EncryptionComputer* held = made.get();

        Controller::Services services;
        services.api = std::make_shared<NativeCloudAPIClient>(m_service.baseUrl(), NativeCloudAPIClient::sharedSession(),
                                                              &m_log);
        services.credentials = made->credentials;
        services.keyStoreService = keyringService;
        services.passkeys = std::make_shared<FakePasskeys>();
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
        made->controller = std::make_unique<Controller>(std::move(services));
        m_computers.push_back(std::move(made));
        return *held;
    }

    template <typename T>
    static T run(QCoro::Task<T>&& task)
    {
        return QCoro::waitFor(std::move(task));
    }
    static void run(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

    // The writer sets encryption up on `computer` with a recovery key and confirms it.
    void setUpWithRecoveryKey(EncryptionComputer& computer)
    {
        run(computer->refresh());
        ASSERT_TRUE(computer->status().is(Kind::needsSetup));
        computer->prepareRecoveryKey();
        const QString shown = computer->setupStage().recoveryKey;
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_TRUE(run(computer->confirmRecoveryKey(shown.right(4))));
    }

    int accountFetches()
    {
        int count = 0;
        for (const auto& request : m_service.requestLog())
            count += request.method == "GET" && request.path == "/api/encryption/account";
        return count;
    }

    ReferenceService m_service;
    ManualClock m_clock;
    NativeSupportLog m_log{nullptr};
    std::shared_ptr<MemoryKeychain> m_keyring;
    std::vector<std::unique_ptr<EncryptionComputer>> m_computers;
};
