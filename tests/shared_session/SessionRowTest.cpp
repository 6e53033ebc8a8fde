/*
 * Checks how a shared session acts on what the service tells it: which transport errors are passed
 * to a listener, and how a fetched library row changes the session's access. The transport test
 * wraps a scripted base and needs no service. The row tests share a script in SetUp, begin a
 * session with a chosen access and then call fetchRow; to change the answer they put a fault on
 * the row's GET path. What they compare is the session's state, its shared record and the uploads
 * in the service's request log.
 */
#include "SessionTestSupport.h"

#include "shared/engine/EngineLogSupport.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "service/NativeCloudAPIClient.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_session/SessionShared.h"
#include "shared_session/SessionTransport.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A base transport whose every call answers `error`, or succeeds when there is none.
struct ScriptedTransport final : NativeSharedTransport {
    // Decides the outcome of the five calls below. The error table sets it before its call is
    // made; the success check leaves it empty.
    std::optional<NativeAnyError> error;
    // The success check at the end of the transport test compares against these same two values,
    // so they change together.
    NativePostedChange posted{41, true};

    // The scripted error wins over the value whenever one is set. putSnapshot and rotate have no
    // value to give, so they make the same check themselves.
    template<typename T> NativeCollaborationResult<T> answer(T value) const
    {
        if (error)
            return std::unexpected(*error);
        return value;
    }
    // Success here has two layers: the call worked, and the optional inside it is empty because
    // there is no snapshot row.
    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override
    {
        co_return answer(std::optional<NativeSharedSnapshotRow>());
    }
    Task<NativeSharedChangesPage> changes(QString, qint64) const override
    {
        co_return answer(NativeSharedChangesPage{});
    }
    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload) const override { co_return answer(posted); }
    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override
    {
        if (error)
            co_return std::unexpected(*error);
        co_return {};
    }
    Task<void> rotate(QString, NativeRotationUpload) const override
    {
        if (error)
            co_return std::unexpected(*error);
        co_return {};
    }
};

// Each case sends one failing call through the wrapper and looks at both ways out: the caller must
// get the same error back, and the listener must hear it or not, as the table says.
TEST(SessionTransportTest, OnlyTheAnswersThatEndCollaborationAreToldAndEveryErrorGoesOn)
{
    struct Case {
        const char* name;
        NativeAnyError error;
        // How many times the listener is called: 1 for the two errors that end collaboration, 0
        // for the others.
        int told;
    };
    // Stands for an error from outside the sync errors. The cast to NativeSharedSyncError gives
    // null for it, so its type is compared and its value is not.
    struct NotAServiceError {};
    const Case cases[] = {
        {"signed out", NativeSharedSyncError::signedOut(), 1},
        {"collaboration off", NativeSharedSyncError::collaborationOff(), 1},
        {"offline", NativeSharedSyncError::offline(), 0},
        {"rate limited", NativeSharedSyncError::rateLimited(5.0), 0},
        {"not a member", NativeSharedSyncError::refused(NativeCollaborationCode::notAMember, QString()), 0},
        {"another error", NotAServiceError{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto base = std::make_shared<ScriptedTransport>();
        base->error = c.error;
        QList<NativeSharedSyncError> heard;
        // The listener writes to heard through a reference, so heard is declared first and
        // outlives the transport.
        const SessionTransport transport(base, [&heard](const NativeSharedSyncError& error) { heard.append(error); });
        const auto answered = waitForTask(transport.snapshot(ScriptId));
        ASSERT_FALSE(answered);
        EXPECT_EQ(answered.error().type(), c.error.type());
        if (const auto* sync = c.error.as<NativeSharedSyncError>()) {
            ASSERT_NE(answered.error().as<NativeSharedSyncError>(), nullptr);
            EXPECT_EQ(*answered.error().as<NativeSharedSyncError>(), *sync);
        }
        // Fatal, because heard[0] is read next and would be out of range if the listener had not
        // been called.
        ASSERT_EQ(heard.size(), c.told);
        if (c.told)
            EXPECT_EQ(heard[0], *c.error.as<NativeSharedSyncError>());
    }

    // Success passes through unchanged.
    auto base = std::make_shared<ScriptedTransport>();
    int told = 0;
    const SessionTransport transport(base, [&told](const NativeSharedSyncError&) { ++told; });
    const auto posted = waitForTask(transport.postChange(ScriptId, NativeSharedChangeUpload{}));
    ASSERT_TRUE(posted);
    EXPECT_EQ(*posted, (NativePostedChange{41, true}));
    EXPECT_EQ(told, 0);
}

// Ada's shared script at the reference service; the session on a manual clock, so that nothing is sealed
// and sent before the test says so, unless the session flushes.
class SessionRow : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto api =
            std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        // The service must hold the script before a test begins a session on it or asks for its
        // row.
        ASSERT_TRUE(waitForTask(api->share(share, ada.token)));
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
    }

    // The access is what the session starts with and may differ from what the service holds for
    // Ada; the next fetchRow then brings the service's answer. A begin that fails is recorded as a
    // test failure, and the session is still returned.
    std::shared_ptr<NativeSharedSession> begun(NativeSharedAccess access)
    {
        const auto session = parts.make(sharedRow(ScriptId, access), ada.userId);
        EXPECT_TRUE(waitForTask(session->begin()));
        return session;
    }

    // The service's row answer, as it is now, with `access` instead.
    QByteArray rowWith(NativeSharedAccess access)
    {
        // This is itself a GET of the path the tests put faults on, so a body made here is
        // finished before its fault is added.
        QJsonObject answer = service.sendJson("GET", "/api/shared-documents/doc-1", {}, ada.token).json();
        QJsonObject row = answer.value(QStringLiteral("document")).toObject();
        row.insert(QStringLiteral("access"),
                   access == NativeSharedAccess::Edit ? QStringLiteral("edit") : QStringLiteral("read"));
        answer.insert(QStringLiteral("document"), row);
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    }

    // An edit the engine keeps unsealed until its upload delay passes on the manual clock.
    void type(NativeSharedSession& session)
    {
        QList<ScreenplayElement> before;
        for (const auto& visible : waitForTask(session.engine()->visibleElements()))
            before.append(visible.element);
        // The copy shares its data with before until after[0] is written to, which detaches it. So
        // before keeps the old text and the edit can carry both versions. The script needs at
        // least one visible line.
        auto after = before;
        after[0].setText(after[0].text() + QStringLiteral(" More."));
        ASSERT_TRUE(waitForTask(session.edit(
            {NativeSharedEdit::Elements{before, after, waitForTask(session.engine()->heads()), std::nullopt, false}})));
    }

    // Counts from the last clearLog, so a test clears the log just before the fetch it judges.
    int posts()
    {
        const auto log = service.requestLog();
        return int(std::ranges::count_if(log, [](const ReferenceService::LoggedRequest& request) {
            return request.method == "POST" && request.path == "/api/shared-documents/doc-1/changes";
        }));
    }

    // Several passes, because a delivery may post another one. It does not block for work still
    // under way on another thread.
    static void drain()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    StartingScript start;
    ReferenceService service{{{}, true}};
    // Initialised by a call on service, so it must stay declared after it.
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    SessionParts parts;
};

TEST_F(SessionRow, OnlyTheNewestOfOverlappingFetchesIsAppliedAndAnUnchangedRowPublishesNothing)
{
    const auto session = begun(NativeSharedAccess::Edit);
    ASSERT_TRUE(session);
    // The service's row names Ada root; the same row again publishes nothing.
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_EQ(session->state().role, NativeSharedRole::root);
    // The opening's reconciliation edits the membership record, which the session publishes as the engine's
    // new state: it is over, and published, before the spy listens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->reconciling(); }, 10000));
    waitForTask(session->engine()->settled());
    drain();
    QSignalSpy published(session.get(), &NativeSharedSession::stateChanged);
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_EQ(published.count(), 0);

    // The first fetch's answer (read) comes late, after the second's (edit): it is dropped.
    const QByteArray reader = rowWith(NativeSharedAccess::Read);
    // The first fetch takes this held answer, and the second gets the service's own, which says
    // edit.
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1", .body = reader, .hold = true});
    bool firstEnded = false;
    // The session and the flag are parameters rather than captures: parameters are copied into the
    // coroutine's frame, while captures would go with the lambda at the end of this statement. The
    // task starts at once, so the first fetch is already running when the second is made.
    auto first = [](std::shared_ptr<NativeSharedSession> held, bool* ended) -> QCoro::Task<void> {
        co_await held->fetchRow();
        *ended = true;
    }(session, &firstEnded);
    // The first request must have reached the service before the second is sent, or the second
    // could take the held answer.
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    ASSERT_EQ(service.release(), 1);
    // Without this wait the checks below could pass simply because the late answer had not arrived
    // yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstEnded; }, 10000));
    EXPECT_EQ(session->state().access, NativeSharedAccess::Edit);
    // The access is kept in the published state and in the shared record, and the two must agree.
    EXPECT_EQ(session->shared()->currentAccess(), NativeSharedAccess::Edit);

    // The same answer alone is applied.
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1", .body = reader, .delayMs = 10});
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_EQ(session->state().access, NativeSharedAccess::Read);
    EXPECT_EQ(session->shared()->currentAccess(), NativeSharedAccess::Read);
    waitForTask(session->close());
}

TEST_F(SessionRow, BecomingAnEditorSendsWhatTheEngineHoldsAndBecomingAReaderDoesNot)
{
    const auto reader = begun(NativeSharedAccess::Read);
    ASSERT_TRUE(reader);
    type(*reader);
    drain();
    service.clearLog();
    // The service's row says edit.
    ASSERT_TRUE(waitForTask(reader->fetchRow()));
    EXPECT_EQ(reader->state().access, NativeSharedAccess::Edit);
    // Checked with no drain: the upload has reached the service by the time fetchRow answers. The
    // manual clock has not moved, so the change of access sent it, not the upload delay.
    EXPECT_EQ(posts(), 1);
    waitForTask(reader->close());
    // The first session is wholly over before its parts are replaced below.
    waitForTask(reader->finishedClosing());

    parts = SessionParts();
    // The address and token that SetUp filled in went with the old parts.
    parts.baseURL = service.baseUrl();
    parts.token = ada.token;
    const auto editor = begun(NativeSharedAccess::Edit);
    ASSERT_TRUE(editor);
    type(*editor);
    service.addFault(
        {.method = "GET", .path = "/api/shared-documents/doc-1", .body = rowWith(NativeSharedAccess::Read)});
    drain();
    service.clearLog();
    ASSERT_TRUE(waitForTask(editor->fetchRow()));
    EXPECT_EQ(editor->state().access, NativeSharedAccess::Read);
    // Gives an upload wrongly started by the fetch a chance to show before the count of 0 is
    // believed.
    drain();
    EXPECT_EQ(posts(), 0);
    waitForTask(editor->close());
}

} // namespace
