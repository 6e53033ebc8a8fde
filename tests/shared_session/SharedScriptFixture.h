#pragma once

// A shared script at the reference service in a child process, for session tests: Ada shared it and
// invited Ben, who has an account and so is a member at once. Sessions are made from real parts over the
// real service client, on a manual clock, with the test key ring and a key directory in memory.

#include "SessionTestSupport.h"

#include "shared/engine/EngineLogSupport.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "platform/MainThread.h"
#include "service/NativeCloudAPIClient.h"
#include "shared/store/NativeSharedMemoryStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class SharedScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        ASSERT_TRUE(waitForTask(api->share(share, ada.token)));
        const auto invited =
            service.sendJson("POST", "/api/shared-documents/doc-1/members",
                             {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                              {QStringLiteral("role"), QStringLiteral("editor")}},
                             ada.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
    }

    // Every session made here is closed and its key-wrap runs have ended before the service and the
    // support log go: a run still in flight would answer into a log that is gone.
    void TearDown() override
    {
        // A test that stopped early may have left requests held.
        service.clearFaults();
        service.release();
        // Hooks a test put in may count into its own locals, which are gone by now: work that ends while
        // the sessions close must find none.
        for (const std::shared_ptr<NativeSharedSession>& session : sessions) {
            session->keyHooks() = {};
            session->networkHooks() = {};
        }
        for (const std::shared_ptr<NativeSharedSession>& session : sessions) {
            waitForTask(session->close());
            for (const auto& scheduler : session->schedulers()) {
                scheduler->stop();
                waitForTask(scheduler->idle());
            }
        }
        sessions.clear();
    }

    // The row as the service shows it to `account`, asking for a key rotation when `asks` is set.
    NativeSharedLibraryRow row(bool asks = false, const ReferenceService::Account* account = nullptr)
    {
        auto fetched = waitForTask(api->sharedRow(ScriptId, (account ? *account : ada).token));
        EXPECT_TRUE(fetched);
        NativeSharedLibraryRow made = fetched.value_or(sharedRow(ScriptId));
        made.rotationRequired = asks;
        return made;
    }

    // The service's answer to a row request, with `change` made to the row.
    QByteArray rowAnswer(const std::function<void(QJsonObject&)>& change)
    {
        const auto answer =
            service.send("GET", "/api/shared-documents/doc-1", {}, {{"Authorization", "Bearer " + ada.token.toUtf8()}});
        QJsonObject body = answer.json();
        QJsonObject document = body.value(QStringLiteral("document")).toObject();
        change(document);
        body.insert(QStringLiteral("document"), document);
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    }

    NativeSharedSession::Parts partsFor(const NativeSharedLibraryRow& shown, const ReferenceService::Account& account)
    {
        parts.token = account.token;
        NativeSharedSession::Parts made = parts.parts(shown, account.userId);
        made.directory = directory;
        return made;
    }

    std::shared_ptr<NativeSharedSession> made(const NativeSharedLibraryRow& shown,
                                              const ReferenceService::Account* account = nullptr)
    {
        return kept(NativeSharedSession::make(partsFor(shown, account ? *account : ada)));
    }

    std::shared_ptr<NativeSharedSession> kept(std::shared_ptr<NativeSharedSession> session)
    {
        sessions.push_back(session);
        return session;
    }

    std::shared_ptr<NativeSharedSession> begin(const std::shared_ptr<NativeSharedSession>& session)
    {
        const auto begun = waitForTask(session->begin());
        EXPECT_TRUE(begun) << "the session did not begin";
        return session;
    }

    std::shared_ptr<NativeSharedSession> begun(const NativeSharedLibraryRow& shown,
                                               const ReferenceService::Account* account = nullptr)
    {
        return begin(made(shown, account));
    }

    // Requests the service received with this method and path.
    int requests(const QByteArray& method, const QByteArray& path)
    {
        const auto log = service.requestLog();
        return int(std::ranges::count_if(log, [&](const ReferenceService::LoggedRequest& request) {
            return request.method == method && request.path == path;
        }));
    }
    int rotations() { return requests("POST", "/api/shared-documents/doc-1/rotate"); }

    // Runs the event loop until an action posted to the main thread now has run. The manual clock's
    // actions and a finished run hand their outcomes to the main thread the same way (a retry, a cut-off,
    // a run's result), so whatever they posted before it has run by then: what did not happen by then was
    // never started, rather than not seen yet.
    static void nextTurn()
    {
        const auto reached = std::make_shared<bool>(false);
        MainThread::post([reached] { *reached = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return *reached; }, 30000));
    }

    // Waits until the work a session started by itself as it began has ended: its reconciliation and its
    // first key-wrap run, then one turn for the outcomes they posted to the main thread.
    static void quiet(NativeSharedSession& session)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session.reconciling(); }, 30000));
        if (const std::shared_ptr<NativeWrapScheduler> scheduler = session.scheduler())
            waitForTask(scheduler->idle());
        nextTurn();
    }

    // Whether `reached` came true within `ms`, with events delivered meanwhile. (QTest's QTRY macros
    // return quietly from a gtest body when they time out.)
    template<typename Reached> static bool eventually(Reached reached, int ms = 30000)
    {
        return QTest::qWaitFor(reached, ms);
    }

    // A member's listed identity key made from fixed bytes.
    static NativeListedKey listedKey(const QString& userId, char seed, qint64 version = 1)
    {
        const NativeIdentityKeyPair pair = identityOf(userId, seed);
        return NativeListedKey{NativeSharedSession::base64url(pair.publicKey()),
                               NativeSharedSession::base64url(pair.keyId()), version};
    }

    StartingScript start;
    ReferenceService service{{{}, true}};
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    std::shared_ptr<const NativeCloudAPIClient> api =
        std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
    std::shared_ptr<NativeKeyDirectory> directory =
        std::make_shared<NativeKeyDirectory>(std::make_shared<NativeSharedMemoryStore>());
    SessionParts parts;
    std::vector<std::shared_ptr<NativeSharedSession>> sessions;
};

} // namespace
