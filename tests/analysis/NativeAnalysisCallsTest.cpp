// The five exchanges against the reference service: paths, methods, bodies and the errors of each.
#include "analysis/NativeAnalysisCalls.h"

#include "errors/NativeAPIFailure.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeAnalysisCalls;

namespace {

// Waits for the coroutine to finish, so that a test can make its exchanges one after another and
// look at plain results.
template<typename T> T analysisCallsRun(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// Scripted steps are stored under this id, so a read must be started for the same one to meet
// them.
const QString doc = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;

QJsonObject note(const QString& title, int id)
{
    return {{u"concerns"_s, QJsonArray{u"pacing"_s}},
            {u"detail"_s, u"Detail."_s},
            {u"elementIds"_s, QJsonArray{id}},
            {u"title"_s, title},
            {u"importance"_s, u"high"_s}};
}

class NativeAnalysisCallsTest : public testing::Test {
protected:
    // `account` is initialised by a call on `service`, so `service` has to be declared before it.
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account account = service.signIn(u"ada@example.com"_s);

    // Each call makes a new client that points at the fixture's network and log; entries from
    // separate clients gather in the one log.
    NativeCloudAPIClient client() { return {service.baseUrl(), &network, {&log}}; }
    void script(const QJsonArray& steps)
    {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(service.sendJson("POST", "/__control/analysis/script", {{u"documentId"_s, doc}, {u"steps"_s, steps}})
                      .status,
                  200);
    }
    // Gives an empty id when the start fails. Later calls with that id are answered as not found
    // without reaching the service.
    QString started()
    {
        auto answer = analysisCallsRun(
            startAnalysis(client(), doc, {ScreenplayElement(1, u"action"_s, u"Hi."_s)}, account.token));
        return answer ? answer->runId : QString();
    }
};

TEST_F(NativeAnalysisCallsTest, AReadFromStartToStoredNotesAndTriage)
{
    // The first poll below meets the running step and the second the finished one.
    script({QJsonObject{{u"status"_s, u"running"_s}, {u"stage"_s, u"scene"_s}, {u"needsScript"_s, true}},
            QJsonObject{{u"status"_s, u"succeeded"_s}, {u"findings"_s, QJsonArray{note(u"Slow middle"_s, 1)}}}});
    // Removes the request that set up the script, so the start is entry 0 and the polls and the
    // store are entries 1 to 3.
    service.clearLog();

    auto start = analysisCallsRun(startAnalysis(client(), doc, {}, account.token));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->needsScript, true);
    // No script makes this a GET. A list, even the empty one passed in the next poll, makes it a
    // POST.
    auto polled = analysisCallsRun(analysisRun(client(), start->runId, std::nullopt, account.token));
    ASSERT_TRUE(polled);
    EXPECT_EQ(polled->status, NativeAnalysisAPI::RunStatus::Running);
    EXPECT_EQ(polled->stage, NativeAnalysisAPI::RunStage::Scene);
    EXPECT_EQ(polled->needsScript, true);
    auto finished = analysisCallsRun(analysisRun(client(), start->runId, QList<ScreenplayElement>{}, account.token));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->status, NativeAnalysisAPI::RunStatus::Succeeded);
    ASSERT_EQ(finished->findings.size(), 1);
    // Storing the sealed text replaces the readable findings: the answer carries the text and an
    // empty list, and so does the overview read later.
    auto stored = analysisCallsRun(storeAnalysisNotes(client(), start->runId, u"sealed-text"_s, account.token));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->findingsCt, u"sealed-text"_s);
    EXPECT_TRUE(stored->findings.isEmpty());
    EXPECT_TRUE(analysisCallsRun(
        postFindingState(client(), doc, u"note-1"_s, NativeAnalysis::FindingState::done, account.token)));

    auto overview = analysisCallsRun(analysisOverview(client(), doc, account.token));
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->latest->findingsCt, u"sealed-text"_s);
    EXPECT_TRUE(overview->latest->findings.isEmpty());
    EXPECT_EQ(overview->states.value(u"note-1"_s), NativeAnalysis::FindingState::done);
    // One read was started, and polling it twice and storing its notes did not add to the count.
    EXPECT_EQ(overview->allowance->used, 1);
    const auto requests = service.requestLog();
    const auto methodOf = [&](qsizetype i) { return QByteArray(requests[i].method + ' ' + requests[i].path); };
    EXPECT_EQ(methodOf(1), QByteArray("GET /api/intelligence/analysis/" + start->runId.toLatin1()));
    // A GET has no body, so no content type is declared.
    EXPECT_FALSE(requests[1].header("Content-Type"));
    EXPECT_EQ(methodOf(2), QByteArray("POST /api/intelligence/analysis/" + start->runId.toLatin1()));
    EXPECT_EQ(methodOf(3), QByteArray("PUT /api/intelligence/analysis/" + start->runId.toLatin1() + "/notes"));
}

// A shared script whose owner turned Listen and Analysis off: the service refuses its overview and a new read,
// and the client tells that refusal from the others; another script is answered as before.
TEST_F(NativeAnalysisCallsTest, AScriptWithListenAndAnalysisTurnedOffIsRefusedItsOverviewAndANewRead)
{
    ASSERT_LT(service.sendJson("POST", "/__control/listen", {{u"offSharedDocument"_s, doc}}).status, 300);
    // Holds for this one kind of cloud error, so a lost connection or another refusal doesn't pass
    // for it.
    const auto refusedShared = [](const NativeAnyError& error) {
        const std::optional<NativeCloudError> cloud = error.cloudError();
        return cloud && cloud->kind() == NativeCloudError::Kind::listenAndAnalysisOffShared;
    };

    const auto overview = analysisCallsRun(analysisOverview(client(), doc, account.token));
    ASSERT_FALSE(overview);
    EXPECT_TRUE(refusedShared(overview.error()));
    const auto start =
        analysisCallsRun(startAnalysis(client(), doc, {ScreenplayElement(1, u"action"_s, u"Hi."_s)}, account.token));
    ASSERT_FALSE(start);
    EXPECT_TRUE(refusedShared(start.error()));
    // The same account asks about another script and is answered, which shows that the refusal
    // belongs to the script and not to the account.
    EXPECT_TRUE(analysisCallsRun(analysisOverview(client(), u"6e1b8a2c-3d4f-4a5b-9c6d-7e8f9a0b1c2d"_s, account.token)));
}

TEST_F(NativeAnalysisCallsTest, RunIdsStayOneSegmentAndDotSegmentsSendNothing)
{
    // An escaped slash can't split the id into two segments, so the path still names one run.
    EXPECT_EQ(runSegment(u"a/b c"_s), u"a%2Fb%20c"_s);
    service.clearLog();

    analysisCallsRun(analysisRun(client(), u"a/b c"_s, std::nullopt, account.token));
    analysisCallsRun(storeAnalysisNotes(client(), u"a/b c"_s, u"x"_s, account.token));
    // An empty id would leave the path without its last segment, and "." and ".." are dropped or
    // climb a level when a URL is resolved. Such ids are answered as not found before a request is
    // made.
    for (const QString& id : {u""_s, u"."_s, u".."_s}) {
        const auto answer = analysisCallsRun(analysisRun(client(), id, std::nullopt, account.token));
        ASSERT_FALSE(answer);
        EXPECT_TRUE(answer.error().isCloudNotFound());
        EXPECT_FALSE(analysisCallsRun(storeAnalysisNotes(client(), id, u"x"_s, account.token)));
    }

    const auto requests = service.requestLog();
    // The two calls with the escaped id were sent; the six calls in the loop added nothing.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, "/api/intelligence/analysis/a%2Fb%20c");
    EXPECT_EQ(requests[1].path, "/api/intelligence/analysis/a%2Fb%20c/notes");
}

TEST_F(NativeAnalysisCallsTest, NotesStoreAnswers409And410)
{
    script({QJsonObject{{u"status"_s, u"running"_s}}});
    const QString running = started();

    // The run is still going, so its notes can't be stored yet.
    const auto conflict = analysisCallsRun(storeAnalysisNotes(client(), running, u"x"_s, account.token));
    ASSERT_FALSE(conflict);
    // The service's own wording is kept in the error. A conflict is an expected answer, so it is
    // neither an API failure nor logged.
    EXPECT_EQ(conflict.error().cloudError(), NativeCloudError::conflict(u"That read hasn't finished."_s));
    EXPECT_FALSE(conflict.error().as<NativeAPIFailure>());
    EXPECT_TRUE(log.entries().isEmpty());

    script({QJsonObject{{u"status"_s, u"expired"_s}}});
    const QString expired = started();
    analysisCallsRun(analysisRun(client(), expired, std::nullopt, account.token));
    const auto gone = analysisCallsRun(storeAnalysisNotes(client(), expired, u"x"_s, account.token));
    // A 410 that carries a run counts as an answer: the caller gets the run and reads from its
    // status that it has expired.
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, NativeAnalysisAPI::RunStatus::Expired);

    // The same status without a run in its body can't be decoded and becomes an invalid response.
    // The fault is used up by the next store, so the one after it reaches the service and gets a
    // 404.
    service.addFault({.method = "PUT", .path = "/api/intelligence/analysis/*", .status = 410, .body = "{}"});
    const auto bare = analysisCallsRun(storeAnalysisNotes(client(), expired, u"x"_s, account.token));
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().cloudError(), NativeCloudError::invalidResponse());

    const auto missing = analysisCallsRun(storeAnalysisNotes(client(), u"no-such-run"_s, u"x"_s, account.token));
    ASSERT_FALSE(missing);
    // Unlike the conflict, a missing run is an API failure that keeps its HTTP status.
    ASSERT_TRUE(missing.error().as<NativeAPIFailure>());
    EXPECT_EQ(missing.error().httpStatus(), 404);
    EXPECT_FALSE(log.entries().isEmpty());
}

TEST_F(NativeAnalysisCallsTest, ATriageAnswerThatDecodesIsAcceptedWhateverItsOkSays)
{
    // `ok` must be there and be a boolean, but false is accepted as readily as true, and an extra
    // field does no harm.
    const struct {
        QByteArray body;
        bool accepted;
    } cases[] = {
        {R"({"ok":false})", true},  {R"({"ok":true,"extra":1})", true},
        {R"({"ok":"yes"})", false}, {R"({"ok":null})", false},
        {R"({})", false},
    };
    for (const auto& c : cases) {
        service.addFault({.method = "POST", .path = "/api/intelligence/analysis/findings", .body = c.body});
        const auto answer = analysisCallsRun(
            postFindingState(client(), doc, u"n"_s, NativeAnalysis::FindingState::working, account.token));
        EXPECT_EQ(bool(answer), c.accepted) << c.body.constData();
        // A failed EXPECT doesn't end the test, so `answer` is checked again before its error is
        // read; a wrongly accepted body has none.
        if (!c.accepted && !answer) {
            EXPECT_EQ(answer.error().cloudError(), NativeCloudError::invalidResponse()) << c.body.constData();
            EXPECT_TRUE(answer.error().as<NativeAPIFailure>()) << c.body.constData();
        }
    }
}

TEST_F(NativeAnalysisCallsTest, OverviewWithAnUnknownStateIsInvalid)
{
    // The body is valid JSON with a state the client doesn't know, and that one entry makes the
    // whole overview an error.
    service.addFault({.method = "GET", .path = "/api/intelligence/analysis", .body = R"({"states":{"n":"closed"}})"});

    const auto overview = analysisCallsRun(analysisOverview(client(), doc, account.token));

    ASSERT_FALSE(overview);
    EXPECT_EQ(overview.error().cloudError(), NativeCloudError::invalidResponse());
    // The error can be read both ways, as the general cloud error and as the API failure with its
    // details.
    EXPECT_TRUE(overview.error().as<NativeAPIFailure>());
}

} // namespace
