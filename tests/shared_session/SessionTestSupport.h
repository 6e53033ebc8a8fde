#pragma once

// Sessions for tests: made from real parts (engine, memory store, service client) on a manual clock,
// with the test key ring; a recorder of analytics events.

#include "support/FaultySharedStore.h"
#include "support/ManualClock.h"
#include "support/TaskWait.h"
#include "support/TestKeyring.h"

#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EEX25519.h"
#include "shared_keys/NativeIdentityKeyPair.h"
#include "platform/NativeAnalytics.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedLibraryRow.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_session/NativeUnrecordedInvites.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct RecordedAnalytics final : NativeAnalytics {
    QList<std::pair<QString, NativeAnalyticsProperties>> events;
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override
    {
        events.append({event, properties});
    }
};

// A writer's identity key pair from fixed bytes.
inline NativeIdentityKeyPair identityOf(const QString& userId, char seed = '\x21')
{
    const E2EEX25519::PrivateKey key = *E2EEX25519::privateKey(QByteArray(32, seed));
    return NativeIdentityKeyPair(userId, key.publicKey(), E2EEIdentityKey::keyId(key.publicKey()), key, 1);
}

// Processes events until `session` has no reconciliation under way; false when it still has one after
// `timeout` ms. Qt Test's waiting macros would only return from the caller under GoogleTest, never failing it.
inline bool settles(NativeSharedSession& session, int timeout = 10000)
{
    return QTest::qWaitFor([&] { return !session.reconciling(); }, timeout);
}

inline NativeSharedLibraryRow sharedRow(const QString& id, NativeSharedAccess access = NativeSharedAccess::Edit)
{
    NativeSharedLibraryRow row;
    row.id = id;
    row.role = NativeSharedRole::editor;
    row.access = access;
    row.listenAndAnalysisAllowed = true;
    row.wrappedKey = QStringLiteral("wrap");
    row.wrappedBy = QStringLiteral("user-root");
    row.wrappedByKeyId = QStringLiteral("a2V5");
    return row;
}

// A support log that lives until the process ends: the service clients log into it by a plain pointer,
// and a request still under way on an engine's thread when its test ends answers after the test's parts
// are gone.
inline std::shared_ptr<NativeSupportLog> keptLog()
{
    static std::vector<std::shared_ptr<NativeSupportLog>> kept;
    kept.push_back(std::make_shared<NativeSupportLog>(nullptr));
    return kept.back();
}

// A list of invites not recorded yet that lives until the process ends (the sessions hold it too, so it
// would outlive its test anyway).
inline std::shared_ptr<NativeUnrecordedInvites> keptInvites()
{
    static std::vector<std::shared_ptr<NativeUnrecordedInvites>> kept;
    kept.push_back(std::make_shared<NativeUnrecordedInvites>());
    return kept.back();
}

// Everything a session is made of, for one user; the key ring is the test ring and its wiring is kept.
struct SessionParts {
    QUrl baseURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
    QString token = QStringLiteral("token");
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<TestKeyring> keyring = std::make_shared<TestKeyring>();
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    std::shared_ptr<NativeSupportLog> log = keptLog();
    // Held weakly by the sessions, as the application's are.
    std::shared_ptr<RecordedAnalytics> analytics = std::make_shared<RecordedAnalytics>();
    // The invites not recorded yet, shared by every session of these parts as the application's are.
    std::shared_ptr<NativeUnrecordedInvites> invites = keptInvites();
    std::optional<NativeSharedSession::KeyringWiring> wiring;
    int connects = 0;
    // Every session begun from these parts; closed, with its reconciliation done, before the parts go (the
    // service client and the session log into `log`).
    std::vector<std::weak_ptr<NativeSharedSession>> begun;

    SessionParts() = default;
    SessionParts(const SessionParts&) = delete;
    ~SessionParts()
    {
        // Hooks a test put in may count into its own locals, which are gone by now.
        for (const auto& weak : begun) {
            if (const auto session = weak.lock()) {
                session->keyHooks() = {};
                session->networkHooks() = {};
            }
        }
        for (const auto& weak : begun) {
            const auto session = weak.lock();
            if (!session)
                continue;
            waitForTask(session->close());
            waitForTask(session->finishedClosing());
            // EXPECT, not ASSERT: the other sessions still close.
            EXPECT_TRUE(settles(*session)) << "a session still reconciles after it closed";
        }
    }

    NativeSharedSession::Parts parts(const NativeSharedLibraryRow& row, const QString& userId, bool withRelay = false)
    {
        NativeSharedSession::Parts parts;
        parts.row = row;
        parts.userId = userId;
        parts.identity = std::make_shared<const NativeIdentityKeyPair>(identityOf(userId));
        // No session of its own: each thread that calls gets its own, so the engine's thread may use it.
        parts.api =
            std::make_shared<const NativeCloudAPIClient>(baseURL, nullptr, NativeCloudAPIClient::Reports{log.get()});
        parts.token = [token = token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return token; };
        parts.store = store;
        parts.clock = clock;
        if (withRelay)
            parts.relay = NativeSharedSession::urlSessionRelay(baseURL, row.id, parts.token);
        parts.environment = NativeSharedSessionEnvironment::quiet();
        parts.environment.listen = [this](NativeSharedSession& session) {
            begun.push_back(session.weak_from_this());
            return std::function<void()>([] {});
        };
        parts.supportLog = log->held();
        parts.analytics = analytics;
        parts.unrecordedInvites = invites;
        parts.keyring =
            [this](const NativeSharedSession::KeyringWiring& given) -> std::shared_ptr<NativeSharedKeyring> {
            wiring = given;
            return keyring;
        };
        return parts;
    }

    std::shared_ptr<NativeSharedSession> make(const NativeSharedLibraryRow& row, const QString& userId,
                                              bool withRelay = false)
    {
        return NativeSharedSession::make(parts(row, userId, withRelay));
    }
};

} // namespace
