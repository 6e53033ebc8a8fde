// The analysis model against the reference service, time on a manual clock.
#include "analysis/NativeAnalysisModel.h"

#include "AnalysisTestSupport.h"

#include "analysis/NativeAnalysisNotes.h"
#include "crypto/E2EEAccountKey.h"
#include "listen_optin/NativeListenAndAnalysisAccount.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QJsonArray>
#include <QNetworkAccessManager>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = NativeAnalysisModel::Phase::Kind;
using NativeAnalysis::FindingState;

namespace {

const QString analysisModelDoc = u"quirewell-0f8fad5b-d9cb-469f-a165-70867728950e"_s;

// The title is repeated inside the detail, so a search of a service answer for the title catches a
// leak of either field.
QJsonObject analysisModelNote(const QString& title, int id, const QString& concern = u"pacing"_s)
{
    return {{u"concerns"_s, QJsonArray{concern}},
            {u"detail"_s, QString(u"Detail of "_s + title)},
            {u"elementIds"_s, QJsonArray{id}},
            {u"title"_s, title},
            {u"importance"_s, u"high"_s}};
}

// One application instance: its own network session, token store, opt-in (following the account) and
// events, one account key.
struct Instance {
    // The model keeps pointers to these members and a lambda that captures this, so an Instance
    // must stay where it was built.
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    InMemoryCredentials credentials;
    TestOptIn optIn;
    RecordingAnalytics analytics;
    // Handed to the model through a lambda that reads it on each call. A test can therefore reset
    // or replace the key after construction, and the model's next lookup sees the change.
    std::optional<CloudLibraryDecryption::Key> key;
    // Declared last so that it is destroyed first, while the services it points to still exist.
    std::unique_ptr<NativeAnalysisModel> model;

    // The account key is keyFill repeated 32 times. Instances built with the same fill hold equal
    // keys and can open each other's notes.
    Instance(ReferenceService& service, const ReferenceService::Account& account, std::shared_ptr<ManualClock> clock,
             char keyFill = 'k', const QString& documentID = analysisModelDoc)
    {
        // The token has to be stored before followAccount below, which gets it through the lambda
        // on credentials.
        credentials.storeSessionToken(account.token);
        key = CloudLibraryDecryption::Key{
            std::make_shared<E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, keyFill))),
            account.userId};
        const NativeCloudAPIClient client(service.baseUrl(), &network, {&log});
        // Waiting here means the opt-in has finished following the account before the model
        // exists, so a test can call start at once.
        waitForTask(optIn.preferences.followAccount(
            NativeListenAndAnalysisAccount::live(client), [this] { return credentials.token(); }, nullptr));
        NativeAnalysisModel::Services services{client,     &credentials,       [this] { return key; },
                                               &analytics, &optIn.preferences, clock};
        model = std::make_unique<NativeAnalysisModel>(documentID, std::move(services));
    }
};

class NativeAnalysisModelTest : public testing::Test {
protected:
    ReferenceService service;
    // Initialized from service, so it must stay declared after it.
    ReferenceService::Account account = service.signIn(u"ada@example.com"_s);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    // Sets what the service reports for the document, step by step: the first step shows after the
    // start, the next after a poll. A script whose only step is a finished status therefore ends
    // the read without moving the clock. A failed ASSERT in here leaves this function only, and
    // the calling test runs on.
    void script(const QJsonArray& steps)
    {
        ASSERT_EQ(service
                      .sendJson("POST", "/__control/analysis/script",
                                {{u"documentId"_s, analysisModelDoc}, {u"steps"_s, steps}})
                      .status,
                  200);
    }
    static bool phaseIs(Instance& i, Kind kind) { return i.model->phase().is(kind); }
    static QList<ScreenplayElement> elements() { return {ScreenplayElement(1, u"action"_s, u"A door opens."_s)}; }
};

TEST_F(NativeAnalysisModelTest, AReadIsSealedStoredAndOpenedAndTriagedByAnotherInstance)
{
    script({QJsonObject{{u"status"_s, u"running"_s}, {u"stage"_s, u"scene"_s}, {u"needsScript"_s, true}},
            QJsonObject{{u"status"_s, u"succeeded"_s},
                        {u"findings"_s,
                         QJsonArray{analysisModelNote(u"Slow middle"_s, 1),
                                    analysisModelNote(u"Thin villain"_s, 2, u"character"_s)}}}});
    Instance first(service, account, clock);
    Instance second(service, account, clock);

    first.model->start(elements());
    // Seeing the stage proves that the first scripted step has been taken in. Only then is the
    // clock moved to bring on the next one.
    ASSERT_TRUE(eventually(
        [&] { return first.model->run() && first.model->run()->stage == NativeAnalysisAPI::RunStage::Scene; }));
    EXPECT_TRUE(phaseIs(first, Kind::reading));
    // One poll interval on the manual clock; the tests below advance by the same 3 for each poll.
    clock->advance(3);
    // Idle alone is not enough: findingsCt is the sealed copy, which the second instance needs in
    // order to open the notes.
    ASSERT_TRUE(eventually([&] { return phaseIs(first, Kind::idle) && first.model->run()->findingsCt; }));

    EXPECT_EQ(first.model->run()->status, NativeAnalysisAPI::RunStatus::Succeeded);
    ASSERT_EQ(first.model->run()->findings.size(), 2);
    EXPECT_EQ(first.analytics.names(), (QStringList{u"analysis_started"_s, u"analysis_completed"_s}));
    // Reads the overview directly, past the model, to see what the service itself holds: the title
    // must not be in it as plain text.
    const auto overview = service.send("GET", "/api/intelligence/analysis?documentId=" + analysisModelDoc.toLatin1(),
                                       {}, {{"Authorization", "Bearer " + account.token.toUtf8()}});
    EXPECT_FALSE(overview.body.contains("Slow middle"));

    // The second instance never ran the read. It gets both notes only by fetching the sealed copy
    // and opening it with its equal key.
    second.model->load();
    ASSERT_TRUE(eventually([&] { return second.model->run() && second.model->run()->findings.size() == 2; }));
    const QString key = second.model->run()->findings[0].key();
    // Cleared so that a findings request found below can only come from this mark.
    service.clearLog();
    second.model->mark(key, FindingState::done);
    // The new state shows at once, before the service has answered.
    EXPECT_EQ(second.model->state(key), FindingState::done);
    // Other requests may follow the mark's own: any of them is the one looked for.
    ASSERT_TRUE(eventually([&] {
        const auto requests = service.requestLog();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& request) { return request.path == "/api/intelligence/analysis/findings"; });
    }));
    service.clearLog();
    first.model->load();
    // The mark made in the second instance reaches the first only through the service, on its next
    // load.
    ASSERT_TRUE(eventually([&] { return first.model->state(key) == FindingState::done; }));
    EXPECT_FALSE(second.model->notice());
}

TEST_F(NativeAnalysisModelTest, TheScriptGoesWithAPollOnlyWhileTheOptInStillAllowsIt)
{
    script({QJsonObject{{u"status"_s, u"running"_s}, {u"stage"_s, u"scene"_s}, {u"needsScript"_s, true}},
            QJsonObject{{u"status"_s, u"succeeded"_s},
                        {u"findings"_s, QJsonArray{analysisModelNote(u"Slow middle"_s, 1)}}}});
    Instance one(service, account, clock);
    // Holding the start's answer opens a gap in which the opt-in can change while the request is
    // under way.
    service.addFault({.method = "POST", .path = "/api/intelligence/analysis", .hold = true});
    one.model->start(elements());
    // The request must have arrived before the opt-in goes off; otherwise the start itself could
    // be refused and no run would exist.
    ASSERT_EQ(service.waitForHeld(1).size(), 1);

    // While the start is under way the service says the account has the features off: the run it starts
    // asks for the script, and the script stays here.
    one.optIn.preferences.turnedOffByService();
    service.clearLog();
    service.release();
    // Waits for the run as well as for idle, because the run arrives with the answer just
    // released.
    ASSERT_TRUE(eventually([&] { return one.model->run() && phaseIs(one, Kind::idle); }));

    EXPECT_EQ(clock->pendingCount(), 0) << "no poll follows";
    // The slash at the end of the prefix matters: the start and the overview use the path without
    // it and are allowed, while a request for a single run would match.
    for (const ReferenceService::LoggedRequest& request : service.requestLog())
        EXPECT_FALSE(request.path.startsWith("/api/intelligence/analysis/")) << request.path.constData();
    // The model stops following the run but does not rewrite it: the status remains what the
    // service last said, and no completed or failed event is logged.
    EXPECT_EQ(one.model->run()->status, NativeAnalysisAPI::RunStatus::Running);
    EXPECT_EQ(one.analytics.names(), QStringList{u"analysis_started"_s});
}

TEST_F(NativeAnalysisModelTest, FourFailedPollsContinueAndTheFifthEnds)
{
    script({QJsonObject{{u"status"_s, u"running"_s}}});
    Instance one(service, account, clock);
    one.model->start(elements());
    ASSERT_TRUE(eventually([&] { return phaseIs(one, Kind::reading) && one.model->run()->runId; }));
    // Polls go to a path holding the run id, so the fault below hits them and leaves the start and
    // overview requests alone.
    const QByteArray runPath = "/api/intelligence/analysis/" + one.model->run()->runId->toLatin1();
    // The next poll must be waiting on the clock before the clock moves, or the advance would have
    // nothing to set off.
    ASSERT_TRUE(eventually([&] { return clock->pendingCount() == 1; }));

    // Five failures for five polls: four in the loop, at 3, 6, 9 and 12, and the last at 15.
    service.addFault({.method = "GET", .path = runPath, .count = 5, .status = 500});
    for (int i = 0; i < 4; ++i) {
        clock->advance(3);
        // A new wait on the clock shows that the failed poll has been handled and another one
        // scheduled, so the next advance meets exactly one poll.
        ASSERT_TRUE(eventually([&] { return clock->pendingCount() == 1; })) << i;
        EXPECT_TRUE(phaseIs(one, Kind::reading));
    }
    clock->advance(3);
    ASSERT_TRUE(eventually([&] { return phaseIs(one, Kind::failed); }));

    EXPECT_EQ(one.model->phase().message, u"Lost touch with the deeper read. If it didn't finish, nothing was used."_s);
    EXPECT_EQ(one.analytics.names().last(), u"analysis_failed"_s);
}

TEST_F(NativeAnalysisModelTest, APollAnswered404EndsTheReadAsExpired)
{
    // The second step makes the first poll answer 404. One such answer ends the read, where a 500
    // is tolerated four times in a row.
    script({QJsonObject{{u"status"_s, u"running"_s}}, QJsonObject{{u"answer"_s, 404}}});
    Instance one(service, account, clock);

    one.model->start(elements());
    ASSERT_TRUE(eventually([&] { return clock->pendingCount() == 1; }));
    clock->advance(3);
    ASSERT_TRUE(eventually([&] { return phaseIs(one, Kind::failed); }));

    EXPECT_EQ(one.model->phase().message, u"The deeper read did not finish. Nothing was used. Try again."_s);
    // The phase is failed, yet the event is the expired one, so the two have to be checked
    // separately.
    EXPECT_EQ(one.analytics.names().last(), u"analysis_expired"_s);
}

TEST_F(NativeAnalysisModelTest, FinishedStatusesSetThePhase)
{
    script({QJsonObject{{u"status"_s, u"failed"_s}}});
    Instance one(service, account, clock);
    one.model->start(elements());
    ASSERT_TRUE(eventually([&] { return phaseIs(one, Kind::failed); }));
    EXPECT_EQ(one.analytics.events.last().properties.value(u"failure"_s), NativeAnalyticsValue::member(u"server"_s));

    // A fresh script for the same document, started from the failed phase. A run the service
    // reports as expired ends in idle, unlike the 404 poll above, which ends in failed; both log
    // analysis_expired.
    script({QJsonObject{{u"status"_s, u"expired"_s}}});
    one.model->start(elements());
    ASSERT_TRUE(eventually(
        [&] { return phaseIs(one, Kind::idle) && one.model->run()->status == NativeAnalysisAPI::RunStatus::Expired; }));
    EXPECT_EQ(one.analytics.names().last(), u"analysis_expired"_s);
}

TEST_F(NativeAnalysisModelTest, AFailedStartIsNamedByTheApplicationsFailureCategories)
{
    Instance one(service, account, clock);
    struct Case {
        int status;
        const char* failure;
    };
    // One instance serves all the cases, so each start after the first also shows that a failed
    // phase does not block a new attempt.
    for (const Case c : {Case{504, "timeout"}, Case{413, "validation"}, Case{429, "limit"}, Case{503, "server"}}) {
        // Emptied for each case, since the names are compared as a whole list. From the second
        // case on the phase is already failed beforehand, and the events are what show that this
        // start ran.
        one.analytics.events.clear();
        service.addFault({.method = "POST", .path = "/api/intelligence/analysis", .status = c.status});

        // The task ends once the failure has been handled, so the checks can follow without
        // polling for a state.
        waitForTask(one.model->start(elements()));

        ASSERT_TRUE(phaseIs(one, Kind::failed)) << c.status;
        ASSERT_EQ(one.analytics.names(), (QStringList{u"analysis_started"_s, u"analysis_failed"_s})) << c.status;
        EXPECT_EQ(one.analytics.events.last().properties.value(u"failure"_s),
                  NativeAnalyticsValue::member(QString::fromLatin1(c.failure)))
            << c.status;
    }
}

TEST_F(NativeAnalysisModelTest, StartRefusalsNeedNoService)
{
    Instance one(service, account, clock);
    // The missing token is tested first, while the key is still present, so each refusal has a
    // single cause.
    one.credentials.deleteSessionToken();
    waitForTask(one.model->start(elements()));
    EXPECT_EQ(one.model->phase().message, u"Connect this computer to Quirewell to use the deeper read."_s);

    // The token goes back so that the start gets as far as the missing key.
    one.credentials.storeSessionToken(account.token);
    one.key.reset();
    waitForTask(one.model->start(elements()));
    EXPECT_EQ(one.model->phase().message,
              u"Unlock your scripts on this computer first. Your notes stay private too."_s);

    // Only the form of the document id differs here: a bare upper case UUID makes the model ask
    // for the script's identity before starting.
    Instance upper(service, account, clock, 'k', u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
    int asked = 0;
    upper.model->setResolveIdentity([&] {
        ++asked;
        // An empty answer means the identity is not known yet, which refuses the start instead of
        // sending the old id.
        return std::optional<QString>();
    });
    waitForTask(upper.model->start(elements()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(upper.model->phase().message,
              u"This script is still being updated. Try again in a moment. Nothing was used."_s);
    // A refusal logs nothing, not even analysis_started, unlike a start that the service turns
    // down.
    EXPECT_TRUE(upper.analytics.events.isEmpty());

    // setEnabled gives an optional task, so it is checked before being dereferenced and waited
    // for.
    auto turningOff = one.optIn.preferences.setEnabled(false);
    ASSERT_TRUE(turningOff);
    waitForTask(std::move(*turningOff));
    waitForTask(one.model->start(elements()));
    EXPECT_TRUE(one.model->phase().is(Kind::failed)); // unchanged
}

TEST_F(NativeAnalysisModelTest, InvalidateWhileTheStartIsInFlightDropsItsSuccess)
{
    Instance one(service, account, clock);

    auto starting = one.model->start(elements());
    // Called before anything waits on the task, so the start is still unfinished. Its later
    // success must neither store a run nor change the phase.
    one.model->invalidate();
    waitForTask(std::move(starting));

    EXPECT_TRUE(phaseIs(one, Kind::idle));
    EXPECT_FALSE(one.model->run());
}

TEST_F(NativeAnalysisModelTest, AFailedMarkReturnsToThePreviousStateWithANotice)
{
    // The single succeeded step ends the read at the start, so there is a note to mark without
    // moving the clock.
    script({QJsonObject{{u"status"_s, u"succeeded"_s},
                        {u"findings"_s, QJsonArray{analysisModelNote(u"Slow middle"_s, 1)}}}});
    Instance one(service, account, clock);
    one.model->start(elements());
    // Settled: the overview that follows a finished read has been shown too (it rebuilds the states).
    ASSERT_TRUE(eventually([&] {
        return phaseIs(one, Kind::idle) && one.model->allowance() && one.model->run()
            && !one.model->run()->findings.isEmpty();
    }));
    const QString key = one.model->run()->findings[0].key();

    // An answer that does not decode is a failure.
    service.addFault({.method = "POST", .path = "/api/intelligence/analysis/findings", .body = R"({"ok":"no"})"});
    one.model->mark(key, FindingState::working);
    ASSERT_TRUE(eventually([&] { return one.model->notice().has_value(); }));

    // Open is the state before the mark; working was shown only until the failure came back.
    EXPECT_EQ(one.model->state(key), FindingState::open);
    EXPECT_EQ(*one.model->notice(), u"That note could not be marked. Try again."_s);
}

TEST_F(NativeAnalysisModelTest, ATriageAnswerOfOkFalseIsAccepted)
{
    script({QJsonObject{{u"status"_s, u"succeeded"_s},
                        {u"findings"_s, QJsonArray{analysisModelNote(u"Slow middle"_s, 1)}}}});
    Instance one(service, account, clock);
    one.model->start(elements());
    ASSERT_TRUE(eventually([&] {
        return phaseIs(one, Kind::idle) && one.model->allowance() && one.model->run()
            && !one.model->run()->findings.isEmpty();
    }));
    const QString key = one.model->run()->findings[0].key();
    service.clearLog();

    // Here the answer decodes, and the value of ok is not taken as a failure, unlike the text "no"
    // in the test before.
    service.addFault({.method = "POST", .path = "/api/intelligence/analysis/findings", .body = R"({"ok":false})"});
    one.model->mark(key, FindingState::working);
    // Sent while the first mark may still be unanswered, which is what makes the second request
    // proof that the first answer was handled.
    one.model->mark(key, FindingState::done);
    // The second mark's request leaves only after the first's answer has been taken in.
    ASSERT_TRUE(eventually([&] {
        const auto requests = service.requestLog();
        // Filtered by path and counted, since requests of other kinds may be in the log too.
        return std::count_if(requests.begin(), requests.end(),
                             [](const auto& request) { return request.path == "/api/intelligence/analysis/findings"; })
            == 2;
    }));

    // The first answer has been dealt with by now, so a notice caused by it would already be
    // showing.
    EXPECT_FALSE(one.model->notice());
    EXPECT_EQ(one.model->state(key), FindingState::done);
}

TEST_F(NativeAnalysisModelTest, MarksOfOneNoteGoInOrderAndALaterMarkSurvivesAnEarlierFailure)
{
    script({QJsonObject{{u"status"_s, u"succeeded"_s},
                        {u"findings"_s, QJsonArray{analysisModelNote(u"Slow middle"_s, 1)}}}});
    Instance one(service, account, clock);
    one.model->start(elements());
    // Settled: the overview that follows a finished read has been shown too (it rebuilds the states).
    ASSERT_TRUE(eventually([&] {
        return phaseIs(one, Kind::idle) && one.model->allowance() && one.model->run()
            && !one.model->run()->findings.isEmpty();
    }));
    const QString key = one.model->run()->findings[0].key();
    service.clearLog();

    // The states run open, working, done. When the first mark fails, going back to open would wipe
    // out the later done, so the failure may only add the notice.
    service.addFault({.method = "POST", .path = "/api/intelligence/analysis/findings", .status = 500});
    one.model->mark(key, FindingState::working);
    one.model->mark(key, FindingState::done);
    ASSERT_TRUE(eventually([&] { return service.requestLog().size() == 2; }));
    // The notice shows that the failure has been processed; checking the state earlier would prove
    // nothing about its effect.
    ASSERT_TRUE(eventually([&] { return one.model->notice().has_value(); }));

    EXPECT_EQ(one.model->state(key), FindingState::done);
}

TEST_F(NativeAnalysisModelTest, AnotherAccountKeyOpensNothingAndMapsNoState)
{
    script({QJsonObject{{u"status"_s, u"succeeded"_s},
                        {u"findings"_s, QJsonArray{analysisModelNote(u"Slow middle"_s, 1)}}}});
    Instance one(service, account, clock);
    one.model->start(elements());
    // Settled: the overview that follows a finished read has been shown too (it rebuilds the states).
    ASSERT_TRUE(eventually([&] {
        return phaseIs(one, Kind::idle) && one.model->allowance() && one.model->run()
            && !one.model->run()->findings.isEmpty();
    }));
    const QString key = one.model->run()->findings[0].key();
    one.model->mark(key, FindingState::done);
    // The mark must reach the service while the first key is in use, so that the stored state
    // belongs to a note id made with that key.
    ASSERT_TRUE(eventually(
        [&] { return !service.requestLog().isEmpty() && service.requestLog().last().path.endsWith("/findings"); }));

    // Another account key unlocked on this computer: its note ids differ, so nothing maps the old state.
    one.key->account = std::make_shared<E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'z')));
    one.model->load();
    ASSERT_TRUE(eventually(
        [&] { return one.model->run() && one.model->run()->status == NativeAnalysisAPI::RunStatus::Unreadable; }));

    // The lookup uses the old note's key, but no stored state maps to it any more, so it falls
    // back to open.
    EXPECT_EQ(one.model->state(key), FindingState::open);
}

} // namespace
