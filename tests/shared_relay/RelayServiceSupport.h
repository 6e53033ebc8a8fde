/*
 * Shares one script between two signed-in members and hands out probes, each a relay together with
 * a record of all it reports. A test makes a probe, starts its relay itself and then waits on the
 * recorded lists while Qt's event loop runs, since sockets and callbacks advance only there.
 * control() works the service's side, to refuse, close or silence links. The lists are never
 * cleared, so a test that looks for something new has to note the count beforehand.
 */
#pragma once

// A shared script at the reference service in a child process, with relays of its members over real
// websockets; timers run on a manual clock, the network in real time.

#include "FakeRelaySocket.h"

#include "support/ManualClock.h"
#include "support/ReferenceService.h"

#include "shared_relay/NativeSharedRelay.h"
#include "shared_relay/NativeURLSessionRelaySocket.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString RelayScriptId = QStringLiteral("5e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b");

// One member's relay and everything it reported.
struct RelayProbe {
    std::shared_ptr<NativeSharedRelay> relay;
    QList<NativeRelayState> states;
    QList<NativeRelayFrame> frames;
    // One entry for each lost link or refused upgrade: the HTTP status when there was one, such as
    // 503, and nullopt when an open link was lost.
    QList<std::optional<int>> drops;
    // These hooks run after the report is recorded, so they find it in the lists already. Set them
    // before the relay starts, or early reports miss them.
    std::function<void(const NativeRelayFrame&)> onFrame;
    std::function<void(const NativeRelayState&)> onState;

    // The relay's callbacks hold this probe's address, so a probe must stay where it was made; the
    // fixture therefore hands it out in a unique_ptr.
    RelayProbe(const QUrl& base, const QString& documentId, const QString& token, NativeSharedClock& clock)
    {
        auto connector = NativeURLSessionRelaySocket::connector(
            base, documentId, [token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return token; });
        relay = NativeSharedRelay::make(
            documentId, std::move(connector), clock,
            [this](const NativeRelayFrame& frame) {
                frames.append(frame);
                if (onFrame)
                    onFrame(frame);
            },
            [this](const NativeRelayState& state) {
                states.append(state);
                if (onState)
                    onState(state);
            },
            [this](std::optional<int> status) { drops.append(status); });
    }
    // Runs before the lists and hooks are destroyed, as the callbacks still point at them.
    ~RelayProbe() { relay->stop(); }

    // Looks at the current state only. One that comes and goes between two looks is missed here
    // but remains in `states`.
    bool waitForState(const NativeRelayState& state, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return relay->state() == state; }, ms);
    }
    // The first frame of that type heard, waiting for it when there is none yet.
    template<typename T> std::optional<T> waitForFrame(int ms = 10000)
    {
        // A copy, because `frames` may reallocate when more arrive. It stays empty when the time
        // runs out. A frame heard long before counts as well, so waiting for a second one of a
        // type needs count().
        std::optional<T> found;
        QTest::qWaitFor(
            [&] {
                for (const NativeRelayFrame& frame : frames) {
                    if (const T* one = frame.as<T>()) {
                        found = *one;
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }
    template<typename T> qsizetype count() const
    {
        return std::ranges::count_if(frames, [](const NativeRelayFrame& frame) { return frame.is<T>(); });
    }
};

class RelayService : public ::testing::Test {
protected:
    // The three steps depend on each other: Ada shares the script, invites Ben, and Ben's fetch
    // makes him a member. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        // snapshotCt is read at this point, so a derived fixture has to replace it before it calls
        // this SetUp.
        const auto shared = service.sendJson("POST", "/api/shared-documents",
                                             {{QStringLiteral("documentId"), RelayScriptId},
                                              {QStringLiteral("wrappedKey"), QStringLiteral("wrap")},
                                              {QStringLiteral("snapshotCt"), snapshotCt},
                                              {QStringLiteral("metaCt"), QStringLiteral("meta")},
                                              {QStringLiteral("fromRevision"), 0},
                                              {QStringLiteral("generation"), 1},
                                              {QStringLiteral("folderId"), QJsonValue::Null}},
                                             ada.token);
        ASSERT_EQ(shared.status, 200) << shared.body.constData();
        const auto invited =
            service.sendJson("POST", "/api/shared-documents/" + RelayScriptId.toLatin1() + "/members",
                             {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                              {QStringLiteral("role"), QStringLiteral("editor")}},
                             ada.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
        // An invitation becomes a membership with the invitee's first fetch of the row (the library's here).
        ASSERT_EQ(service.sendJson("GET", "/api/shared-documents", {}, ben.token).status, 200);
    }

    // The relay comes back unstarted, which leaves room to set hooks or handlers. It refers to the
    // fixture's clock, so the probe has to be gone before the fixture is.
    std::unique_ptr<RelayProbe> probe(const ReferenceService::Account& account,
                                      const QString& documentId = RelayScriptId)
    {
        return std::make_unique<RelayProbe>(service.baseUrl(), documentId, account.token, clock);
    }

    // A failed call is reported but does not end the test, because a function that returns a value
    // cannot use ASSERT.
    QJsonObject control(const QByteArray& path, const QJsonObject& body)
    {
        const auto reply = service.sendJson("POST", "/__control/relay/" + path, body);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json();
    }

    // The relay links the service holds for a user.
    int links(const ReferenceService::Account& account)
    {
        // An answer without that member reads as 0 links.
        return control("links", {{QStringLiteral("userId"), account.userId}}).value(QStringLiteral("links")).toInt();
    }

    QString snapshotCt = QStringLiteral("c25hcHNob3Q");
    ManualClock clock;
    // Has to stand above the accounts: fields are initialised in the order of declaration, and
    // both accounts sign in through it.
    ReferenceService service;
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
};

} // namespace
