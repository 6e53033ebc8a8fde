/*
 * Runs the collaboration calls of the cloud client against a reference service and checks both the
 * decoded results and what went over the wire. The fixture holds the service with two signed-in
 * accounts, a network that records requests and a support log; the tests build clients over these
 * and wait for a coroutine before starting the next. The first test is one long story whose later
 * steps rely on state left by earlier ones, so its calls can't be reordered. The others inject
 * faults, pass unusable ids, or go through the transport that fetches a token itself. Checks on
 * the request log depend on clearing it after setup.
 */
#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedHTTPTransport.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Error = NativeSharedSyncError;

namespace {

// The session of the calls under test, noting each request's time limit as the network layer got it.
class RecordingNetwork final : public QNetworkAccessManager {
public:
    struct Sent {
        QByteArray method;
        QByteArray path; // as sent, percent-encoded
        int timeoutMs;
    };
    QList<Sent> sent;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        // The verb comes from CustomVerbAttribute, which Qt fills for sendCustomRequest. A request
        // sent through post() would be noted with an empty method and would miss the list of
        // whole-script calls in the first test.
        sent.append({request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(),
                     request.url().path(QUrl::FullyEncoded).toLatin1(), request.transferTimeout()});
        // The request is noted first and then really sent, so one that fails later is still in the
        // list.
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// Takes the task as an rvalue, so a call can be passed in directly and is awaited once.
template<typename T> T run(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// The collaboration error of a failed result, or invalidResponse-free nothing when it succeeded or failed
// with another kind of error.
template<typename T> std::optional<Error> syncError(const NativeCollaborationResult<T>& result)
{
    // Success gives nullopt as well, so comparing with an expected Error fails when a call wrongly
    // succeeds.
    if (result)
        return std::nullopt;
    // as() yields a pointer that is null for another kind of error. The template keyword is needed
    // because the type of result depends on T.
    const Error* error = result.error().template as<Error>();
    return error ? std::optional<Error>(*error) : std::nullopt;
}

// A token provider's own failure.
struct NoToken {
    // There is no state to compare, so two values are equal by type alone.
    friend bool operator==(const NoToken&, const NoToken&) = default;
};

// The slash and the space make missing encoding visible: sent raw, the slash would split this one
// id into two path segments.
const QString docId = u"a/b c"_s;
// The encoded form of docId, written out by hand so that it doesn't depend on the code under test.
// Change both together.
const QByteArray encodedDoc = "/api/shared-documents/a%2Fb%20c";

class CollaborationCallsTest : public ::testing::Test {
protected:
    // The client is given the addresses of the fixture's network and log, so it must not be used
    // after the fixture is gone.
    NativeCloudAPIClient client() { return {service.baseUrl(), &network, {&log}}; }

    // The 3 is the revision that the service reports back when the same script is shared again.
    NativeFirstShareUpload firstShare() const
    {
        return {docId, 3, u"wrapped-for-a"_s, u"snapshot-1"_s, u"meta-1"_s, std::nullopt};
    }

    // Shares the script as the first account and clears the log.
    void shareScript()
    {
        // A failed ASSERT returns from the enclosing function, so this helper has to return void.
        ASSERT_TRUE(run(client().share(firstShare(), a.token)));
        service.clearLog();
    }

    // Must stay declared before the accounts: members are initialised in declaration order, and a
    // and b sign in through this service.
    ReferenceService service;
    RecordingNetwork network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account a = service.signIn(u"a@example.test"_s, u"Ana"_s);
    ReferenceService::Account b = service.signIn(u"b@example.test"_s, u"Bo"_s);
};

} // namespace

// Account a shares a script and invites b, keys and changes are exchanged, then the root role
// passes to b, who finally removes a. The wire checks at the end read the log of the whole story.
TEST_F(CollaborationCallsTest, everyCallRunsOnceAgainstTheService)
{
    // Both enrolments come before the log is cleared, so their requests don't meet the header
    // checks at the end.
    ASSERT_EQ(service.enrollEncryption(a.token), 201);
    ASSERT_EQ(service.enrollEncryption(b.token), 201);
    service.clearLog();
    const NativeCloudAPIClient c = client();
    // A fresh jar, owned by the network, so that a cookie found in it at the end can only come
    // from this test.
    network.setCookieJar(new QNetworkCookieJar(&network));
    // Adds a cookie to the answer of the first identity key call. With Path=/ it would match the
    // service's base URL, so the empty jar at the end shows that it was dropped.
    service.addFault(
        {.method = "GET", .path = "/api/encryption/identity-key", .headers = {{"Set-Cookie", "s=1; Path=/"}}});

    // Identity keys and the first share.
    EXPECT_EQ(run(c.identityKey(a.token)).value(), std::nullopt);
    const auto keyA = run(c.writeIdentityKey({u"pk-a"_s, u"key-a"_s, u"sealed-a"_s}, "POST", a.token));
    ASSERT_TRUE(keyA);
    EXPECT_EQ(keyA->version, 1);
    EXPECT_EQ(run(c.identityKey(a.token)).value(), *keyA);
    const auto shared = run(c.share(firstShare(), a.token));
    // The guard is needed because the error is empty on success and must not be dereferenced for
    // the message.
    ASSERT_TRUE(shared) << (syncError(shared) ? syncError(shared)->debugName().toStdString() : "");
    EXPECT_EQ(shared->id, docId);
    EXPECT_EQ(shared->role, NativeSharedRole::root);
    EXPECT_EQ(shared->folderId, std::nullopt);
    EXPECT_EQ(run(c.sharedRow(docId, a.token))->wrappedKey, u"wrapped-for-a"_s);
    NativeFirstShareUpload later = firstShare();
    // Sharing again from revision 4 is refused, and the error carries 3, the revision of the first
    // share, not the 4 just sent.
    later.fromRevision = 4;
    EXPECT_EQ(syncError(run(c.share(later, a.token))),
              Error::refused(NativeCollaborationCode::shareStale, u"This script is already shared."_s, 3));

    // Members.
    const auto invited =
        run(c.invite(docId, {u"b@example.test"_s, u"C@example.test"_s}, NativeInviteRole::editor, a.token));
    // Two layers must hold before the list is read: the call succeeded, and its answer has a
    // member list.
    ASSERT_TRUE(invited && invited->has_value());
    // Three rows: a itself and the two invited addresses.
    EXPECT_EQ((*invited)->size(), 3);
    // B joins with its first fetch of the row.
    ASSERT_TRUE(run(c.sharedRow(docId, b.token)));
    const auto members = run(c.members(docId, a.token));
    ASSERT_TRUE(members);
    int joined = 0;
    for (const NativeSharedMember& member : *members)
        joined += member.joined() ? 1 : 0;
    EXPECT_EQ(joined, 2);
    EXPECT_TRUE(run(c.changeRole(docId, b.userId, NativeInviteRole::owner, a.token)));
    // An open invitation is cancelled by address, whereas a role is changed by user id. The list
    // then shrinks from 3 to 2.
    EXPECT_TRUE(run(c.cancelInvite(docId, u"C@example.test"_s, a.token)));
    EXPECT_EQ(run(c.members(docId, a.token))->size(), 2);

    // Key wraps.
    ASSERT_TRUE(run(c.writeIdentityKey({u"pk-b"_s, u"key-b"_s, u"sealed-b"_s}, "POST", b.token)));
    // b's identity key has just been written, and a now finds one wrap to make, for b. Without
    // that key there would be nothing to wrap to.
    const auto pending = run(c.pendingWraps(a.token));
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->size(), 1);
    EXPECT_EQ(pending->first().documentId, docId);
    // value(0) gives a default entry when the list is empty, so a missing wrap fails the
    // comparison and doesn't stop the run.
    EXPECT_EQ(pending->first().pending.value(0).userId, b.userId);
    EXPECT_TRUE(run(c.putWraps(docId, 1, {{b.userId, u"key-b"_s, u"wrapped-for-b"_s}}, a.token)));
    EXPECT_EQ(run(c.sharedRow(docId, b.token))->wrappedKey, u"wrapped-for-b"_s);
    // The report names the very wrap that b could not open. The service then drops it, and b's row
    // has no key again.
    EXPECT_TRUE(run(c.reportUnopenableWrap(docId, u"wrapped-for-b"_s, b.token)));
    EXPECT_EQ(run(c.sharedRow(docId, b.token))->wrappedKey, std::nullopt);

    // The snapshot and the change log.
    const auto snapshot = run(c.snapshot(docId, a.token));
    ASSERT_TRUE(snapshot && snapshot->has_value());
    EXPECT_EQ((*snapshot)->ct, u"snapshot-1"_s);
    // The same batch is posted twice. Both answers give position 1, and the flag turns true for
    // the repeat, so a retry after a lost answer adds nothing; the page read below holds a single
    // change.
    EXPECT_EQ(run(c.postChange(docId, {u"batch-1"_s, 1, u"change-1"_s}, a.token)), (NativePostedChange{1, false}));
    EXPECT_EQ(run(c.postChange(docId, {u"batch-1"_s, 1, u"change-1"_s}, a.token)), (NativePostedChange{1, true}));
    // Reads from before the first change. The negative position goes out as after=0, which the
    // query check further down confirms.
    const auto page = run(c.changes(docId, -1, a.token));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->lastSeq, 1);
    ASSERT_EQ(page->changes.size(), 1);
    EXPECT_EQ(page->changes.first(), (NativeSharedChangeRow{1, a.userId, 1, u"change-1"_s}));
    // The snapshot brings one more change along, batch-2, so reading after position 1 then finds
    // exactly that one.
    EXPECT_TRUE(run(c.putSnapshot(docId, {1, 1, 1, false, u"snapshot-2"_s, {{u"batch-2"_s, u"change-2"_s}}}, a.token)));
    EXPECT_EQ(run(c.changes(docId, 1, a.token))->changes.size(), 1);
    EXPECT_TRUE(run(c.putMeta(docId, 1, u"meta-2"_s, a.token)));
    // Only a gets a new wrap here; b is listed by id without one but stays a member, as the
    // listing for b below still shows the script. The leading 2 comes back in the rotation note.
    EXPECT_TRUE(run(c.rotate(docId,
                             {2,
                              2,
                              2,
                              u"snapshot-3"_s,
                              u"meta-3"_s,
                              u"note-2"_s,
                              {{a.userId, u"key-a"_s, u"wrapped-2-for-a"_s}},
                              {b.userId},
                              {}},
                             a.token)));
    const auto history = run(c.rotationHistory(docId, a.token));
    ASSERT_TRUE(history);
    ASSERT_EQ(history->notes.size(), 1);
    EXPECT_EQ(history->notes.first(), (NativeRotationHistory::Note{2, a.userId, u"note-2"_s}));
    EXPECT_EQ(history->wraps.size(), 2);

    // Access requests and notices.
    const auto c3 = service.signIn(u"c3@example.test"_s, u"Cy"_s);
    // The request is made through the service's control route, whose answer supplies the id needed
    // to resolve it. Being outside /api/, this call is skipped by the header checks.
    const QString requestId =
        service
            .sendJson("POST", "/__control/access-requests", {{u"documentId"_s, docId}, {u"requesterId"_s, c3.userId}})
            .json()
            .value(u"id"_s)
            .toString();
    const auto requests = run(c.accessRequests(docId, a.token));
    ASSERT_TRUE(requests);
    ASSERT_EQ(requests->size(), 1);
    EXPECT_EQ(requests->first().requesterId, c3.userId);
    EXPECT_TRUE(run(c.resolveAccessRequest(docId, requestId, false, a.token)));
    EXPECT_EQ(run(c.accessRequests(docId, a.token))->size(), 0);
    const auto notices = run(c.notices(a.token));
    ASSERT_TRUE(notices);
    ASSERT_EQ(notices->size(), 1);
    EXPECT_EQ(notices->first().kind, NativeSharedNoticeKind::accessRequested);
    // The answer is the number of notices marked, and a read notice no longer appears in the next
    // list.
    EXPECT_EQ(run(c.markNoticesRead({notices->first().id}, a.token)), 1);
    EXPECT_EQ(run(c.notices(a.token))->size(), 0);

    // The shared-with-you list, the root role, leaving and the trash.
    const auto listing = run(c.sharedLibraryWithRemovals(b.token));
    ASSERT_TRUE(listing);
    EXPECT_TRUE(listing->status.enabled);
    ASSERT_EQ(listing->rows.size(), 1);
    EXPECT_EQ(listing->rows.first().sharedByName, u"Ana"_s);
    // The transfer has to come before the steps below, in which b acts as root: trashing,
    // restoring and removing a.
    EXPECT_TRUE(run(c.transferRoot(docId, b.userId, a.token)));
    EXPECT_EQ(run(c.sharedRow(docId, b.token))->role, NativeSharedRole::root);
    EXPECT_TRUE(run(c.setTrashed(docId, true, b.token)));
    EXPECT_TRUE(run(c.sharedRow(docId, b.token))->deletedAt.has_value());
    EXPECT_TRUE(run(c.setTrashed(docId, false, b.token)));
    EXPECT_FALSE(run(c.sharedRow(docId, b.token))->deletedAt.has_value());
    EXPECT_TRUE(run(c.removeMember(docId, a.userId, b.token)));
    // a's token is still valid, so the refusal is about membership and not about being signed out.
    EXPECT_EQ(syncError(run(c.sharedRow(docId, a.token))),
              Error::refused(NativeCollaborationCode::notAMember, u"You are not a member of this script."_s));

    // What went over the wire: encoded paths, no caching, the bearer scheme; no cookie kept.
    const auto logged = service.requestLog();
    // A lower bound that keeps the loop below from passing on an empty or nearly empty log.
    ASSERT_GE(logged.size(), 26);
    for (const ReferenceService::LoggedRequest& request : logged) {
        if (!request.path.startsWith("/api/") || request.path.startsWith("/api/auth/")
            || request.path.startsWith("/api/account/"))
            continue; // the test's own sign-ins and verification pages
        const std::string what = QByteArray(request.method + " " + request.path).toStdString();
        EXPECT_EQ(request.header("Cache-Control"), QByteArray("no-store")) << what;
        // The log holds the scheme without the token, so this proves that a bearer token was sent,
        // not whose it was.
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer")) << what;
        // Compares two booleans, so it fails both for a GET with a content type and for another
        // verb without one.
        EXPECT_EQ(request.header("Content-Type").has_value(), request.method != "GET") << what;
        // pending-wraps sits under the same prefix but has no document id in its path, hence the
        // exception.
        if (request.path.startsWith("/api/shared-documents/")
            && request.path != "/api/shared-documents/pending-wraps") {
            EXPECT_TRUE(request.path.startsWith(encodedDoc)) << what;
        }
    }
    EXPECT_TRUE(network.cookieJar()->cookiesForUrl(service.baseUrl()).isEmpty());
    // Returns a copy of the first match. The return types must agree for the lambda to compile, so
    // the empty case spells out its optional type.
    const auto find = [&](const QByteArray& method, const QByteArray& path) {
        for (const auto& request : logged) {
            if (request.method == method && request.path == path)
                return std::optional(request);
        }
        return std::optional<ReferenceService::LoggedRequest>();
    };
    // Changes were read twice, after -1 and after 1. The first match is the read with -1, so this
    // shows the negative value sent as 0.
    EXPECT_EQ(find("GET", encodedDoc + "/changes")->query, "after=0");
    EXPECT_TRUE(find("PATCH", encodedDoc + "/members/" + QUrl::toPercentEncoding(b.userId)));
    EXPECT_TRUE(find("DELETE", encodedDoc + "/members/" + QUrl::toPercentEncoding(a.userId)));
    EXPECT_TRUE(find("POST", encodedDoc + "/access-requests/" + QUrl::toPercentEncoding(requestId)));

    // Time limits: a minute for whole scripts, 15 s for the rest.
    const QList<std::pair<QByteArray, QByteArray>> whole = {
        {"POST", "/api/shared-documents"}, {"PUT", encodedDoc + "/snapshot"}, {"POST", encodedDoc + "/rotate"}};
    for (const RecordingNetwork::Sent& request : network.sent) {
        // Verb and path are matched together because a path alone is ambiguous: PUT on the
        // snapshot gets 60,000 ms, while GET on the same path gets 15,000 ms.
        const bool isWhole = whole.contains(std::pair(request.method, request.path));
        EXPECT_EQ(request.timeoutMs, isWhole ? 60'000 : 15'000)
            << QByteArray(request.method + " " + request.path).toStdString();
    }
}

// One call, the member list, meets a different faulty answer in each case, so the differences in
// the result come from the answer alone.
TEST_F(CollaborationCallsTest, failuresBecomeCollaborationErrors)
{
    shareScript();
    const NativeCloudAPIClient c = client();
    using Fault = ReferenceService::Fault;
    struct Case {
        const char* name;
        Fault fault;
        Error expected;
    };
    const QByteArray rows = encodedDoc + "/members";
    // The status outranks the body: 401 means signed out even with a key_rotated code. Retry-After
    // counts when it is a number of seconds, so "5" gives 5 and a date gives none. A 409 is read
    // for its code and revision, and its message stays empty when the body has none. A body cut
    // short is an invalid response, but a connection lost in mid-body is offline. The two
    // connection cases use a count of 2 so that a second try meets the same fault.
    const Case cases[] = {
        {"429 with Retry-After",
         {.path = rows, .status = 429, .headers = {{"Retry-After", "5"}}, .body = "{}"},
         Error::rateLimited(5)},
        {"429 with a date",
         {.path = rows, .status = 429, .headers = {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}},
         Error::rateLimited(std::nullopt)},
        {"409 share_stale",
         {.path = rows, .status = 409, .body = R"({"code":"share_stale","revision":3})"},
         Error::refused(NativeCollaborationCode::shareStale, QString(), 3)},
        {"401", {.path = rows, .status = 401, .body = R"({"code":"key_rotated"})"}, Error::signedOut()},
        {"426", {.path = rows, .status = 426}, Error::updateRequired()},
        {"404", {.path = rows, .status = 404}, Error::collaborationOff()},
        {"500 HTML", {.path = rows, .status = 500, .body = "<html>oops</html>"}, Error::server(500)},
        {"cut body", {.path = rows, .cutBodyAt = 10}, Error::invalidResponse()},
        {"204", {.path = rows, .status = 204, .body = ""}, Error::invalidResponse()},
        {"200 array", {.path = rows, .status = 200, .body = "[]"}, Error::invalidResponse()},
        {"closed socket", {.path = rows, .count = 2, .closeSocket = true}, Error::offline()},
        {"dropped mid-body", {.path = rows, .count = 2, .dropAfter = 5}, Error::offline()},
    };
    for (const Case& test : cases) {
        Fault fault = test.fault;
        fault.method = "GET";
        // A fault with a count of 2 may not be used up by its case, and what is left would answer
        // the next one.
        service.clearFaults();
        service.addFault(fault);

        const auto result = run(c.members(docId, a.token));

        EXPECT_EQ(syncError(result), test.expected)
            << test.name << " gave " << (syncError(result) ? syncError(result)->debugName().toStdString() : "no error");
    }
}

TEST_F(CollaborationCallsTest, confirmationsNeedOkTrue)
{
    shareScript();
    const NativeCloudAPIClient c = client();

    // Only the JSON boolean true confirms. The number 1, the string "true", false and a missing
    // member are refused, although the status is 200.
    for (const QByteArray body : {R"({"ok":1})", R"({"ok":false})", R"({"ok":"true"})", "{}"}) {
        service.addFault({.method = "PUT", .path = encodedDoc + "/meta", .status = 200, .body = body});
        service.addFault({.method = "POST", .path = encodedDoc + "/rotate", .status = 200, .body = body});

        EXPECT_EQ(syncError(run(c.putMeta(docId, 1, u"m"_s, a.token))), Error::invalidResponse()) << body.constData();
        // An empty rotation will do, because the injected answer replaces the service's own
        // judgement of it.
        EXPECT_EQ(syncError(run(c.rotate(docId, {}, a.token))), Error::invalidResponse()) << body.constData();
    }
    // Unknown members beside ok are ignored.
    service.addFault({.method = "PUT", .path = encodedDoc + "/meta", .status = 200, .body = R"({"ok":true,"x":[]})"});
    EXPECT_TRUE(run(c.putMeta(docId, 1, u"m"_s, a.token)));
}

TEST_F(CollaborationCallsTest, idsThatAreNotOneSegmentSendNothing)
{
    const NativeCloudAPIClient c = client();
    service.clearLog();

    // Percent-encoding leaves dots as they are, so "." and ".." would be resolved as path steps:
    // /api/shared-documents/../members becomes /api/members. An empty id would leave an empty
    // segment.
    for (const QString& bad : {QString(), u"."_s, u".."_s}) {
        EXPECT_EQ(syncError(run(c.setTrashed(bad, true, a.token))), Error::invalidRequest());
        EXPECT_EQ(syncError(run(c.setTrashed(bad, false, a.token))), Error::invalidRequest());
        EXPECT_EQ(syncError(run(c.sharedRow(bad, a.token))), Error::invalidRequest());
        EXPECT_EQ(syncError(run(c.changes(bad, 0, a.token))), Error::invalidRequest());
        // Here the document id is good and the second id is bad, so both segments need their own
        // check.
        EXPECT_EQ(syncError(run(c.removeMember(docId, bad, a.token))), Error::invalidRequest());
        EXPECT_EQ(syncError(run(c.changeRole(docId, bad, NativeInviteRole::editor, a.token))), Error::invalidRequest());
        EXPECT_EQ(syncError(run(c.resolveAccessRequest(docId, bad, true, a.token))), Error::invalidRequest());
        EXPECT_EQ(syncError(run(c.accessRequests(bad, a.token))), Error::invalidRequest());
    }

    EXPECT_TRUE(service.requestLog().isEmpty());
    // Stricter than the service's log: nothing was even handed to the network layer.
    EXPECT_TRUE(network.sent.isEmpty());
}

TEST_F(CollaborationCallsTest, transportAsksForTheTokenBeforeEveryOperation)
{
    shareScript();
    auto api = std::make_shared<const NativeCloudAPIClient>(client());
    int asked = 0;
    // The provider counts its calls through a reference, so asked must outlive the transport's
    // use. The lambda is a coroutine, and its captures live in the closure, not in the coroutine's
    // frame, so the closure must exist until the task ends.
    const NativeSharedHTTPTransport transport(
        api, [&asked, token = a.token]() -> QCoro::Task<NativeCollaborationResult<QString>> {
            ++asked;
            co_return token;
        });
    const NativeSharedHTTPTransport refused(api, []() -> QCoro::Task<NativeCollaborationResult<QString>> {
        co_return std::unexpected(NativeAnyError(NoToken{}));
    });

    EXPECT_EQ(run(transport.postChange(docId, {u"b1"_s, 1, u"c"_s})), (NativePostedChange{1, false}));
    EXPECT_EQ(run(transport.postChange(docId, {u"b1"_s, 1, u"c"_s})), (NativePostedChange{1, true}));
    EXPECT_EQ(run(transport.changes(docId, 0))->changes.size(), 1);
    EXPECT_TRUE(run(transport.snapshot(docId)).value().has_value());
    EXPECT_TRUE(run(transport.putSnapshot(docId, {1, 1, 1, false, u"s"_s, {}})));
    // The service's refusal comes through the transport unchanged, and the token was still asked
    // for before it.
    EXPECT_EQ(syncError(run(transport.rotate(docId, {2, 1, 1, u"s"_s, u"m"_s, u"n"_s, {}, {}, {}}))),
              Error::refused(NativeCollaborationCode::snapshotStale, u"The snapshot is out of date."_s));
    // Two posts, one read of changes, a snapshot read, a snapshot write and the refused rotation
    // make 6; a token kept between calls would give less.
    EXPECT_EQ(asked, 6);
    const qsizetype sentBefore = service.requestLog().size();

    const auto failed = run(refused.changes(docId, 0));

    ASSERT_FALSE(failed);
    // The provider's error keeps its own type and is not turned into a collaboration error, so a
    // caller can still tell it apart.
    EXPECT_TRUE(failed.error().as<NoToken>());
    EXPECT_EQ(service.requestLog().size(), sentBefore);
}
