/*
 * Reads who is asking for access to the shared scripts, and answers those requests. A read gathers
 * its results in locals and replaces the library's lists in one go at the end, so an abandoned
 * read leaves them untouched. Approving needs an opened session to answer through, while declining
 * is a single service call. Both record the request id as answered and drop its line. The library
 * can be destroyed during any wait, so each method goes on only through a QPointer it tests again.
 */
#include "shared_library/NativeSharedLibrary.h"

#include "service/NativeCollaborationAPI.h"
#include "shared_library/NativeSharedLibraryModel.h"

QCoro::Task<void> NativeSharedLibrary::readAccessRequests(QPointer<NativeSharedLibrary> self,
                                                          QList<NativeSharedNotice> notices)
{
    // `self` must be alive on entry, as it is dereferenced before any test. The account, token
    // function and service client are copied here, so the loop never touches the library while it
    // waits.
    const std::optional<QString> account = self->m_account;
    const QList<NativeSharedNotice> asked = NativeSharedLibraryModel::accessNotices(notices);
    const NativeLibraryToken token = self->m_dependencies.token;
    const std::shared_ptr<const NativeCollaborationAPI> api = self->m_dependencies.api;

    AccessRequests requests;
    for (const NativeSharedNotice& notice : asked) {
        // Two notices about one script cost one read: with notices for d1, d1 and d2, the service
        // is asked twice.
        if (requests.contains(notice.documentId))
            continue;
        // One script at a time; a script whose read fails shows no line.
        QList<NativeAccessRequest> listed;
        // A token is asked for again before each script, so one refusal skips that script only.
        auto asking = token();
        const auto answer = co_await asking;
        if (answer) {
            auto reading = api->accessRequests(notice.documentId, *answer);
            auto read = co_await reading;
            if (read)
                listed = std::move(*read);
        }
        // A failed read is stored too, as an empty list, which keeps a later notice for the same
        // script from trying again.
        requests.insert(notice.documentId, listed);
    }
    // The answers belong to the account that was current at the start; after a switch they would
    // show one account's requests to another.
    if (!self || self->m_stopped || self->m_account != account)
        co_return;
    self->m_accessNoticesRead = asked;
    self->m_accessRequestsRead = requests;
    self->m_answeredRequests.clear();
    self->m_accessLines = NativeSharedLibraryModel::accessRequestLines(
        asked, requests, NativeSharedLibraryModel::settled(self->m_rows, self->m_opened));
    self->publish();
}

QCoro::Task<void> NativeSharedLibrary::approveRequest(NativeAccessRequestLine line, SessionOpener with)
{
    // A second approval, or one made while a script is opening, is dropped here; no wait comes
    // between this test and taking the slot below.
    if (m_openingId || !line.title || !line.request)
        co_return;
    const std::optional<NativeSharedLibraryRow> found = row(line.documentId);
    if (!found)
        co_return;
    const QPointer self(this);
    m_openingId = found->id;
    m_openMessage.reset();
    publish();

    auto opening = with(*found);
    const auto answerer = co_await opening;
    if (!self)
        co_return;
    if (!answerer) {
        self->m_openMessage = openFailure(answerer.error());
        self->setOpening(std::nullopt);
        co_return;
    }
    // The session opened but offers no way to answer: the slot is freed, with no message and the
    // line still shown.
    if (!answerer->answer) {
        self->setOpening(std::nullopt);
        co_return;
    }
    // `answerer` stays in this coroutine until the answer is back, so the function being run
    // outlives the wait.
    auto answering = answerer->answer(*line.request, true);
    const auto answered = co_await answering;
    if (!self)
        co_return;
    if (!answered) {
        self->m_openMessage = openFailure(answered.error());
        self->setOpening(std::nullopt);
        co_return;
    }
    self->m_answeredRequests.insert(line.requestId);
    // Lines are matched by request id, so other requests for the same script stay.
    self->m_accessLines.removeIf(
        [&](const NativeAccessRequestLine& shown) { return shown.requestId == line.requestId; });
    self->setOpening(std::nullopt);
}

QCoro::Task<void> NativeSharedLibrary::declineRequest(NativeAccessRequestLine line)
{
    const QPointer self(this);
    const NativeLibraryToken token = m_dependencies.token;
    const std::shared_ptr<const NativeCollaborationAPI> api = m_dependencies.api;
    auto asking = token();
    const auto answer = co_await asking;
    // Without a token, or when the service call below fails, the line simply stays and can be
    // declined again.
    if (!self || !answer)
        co_return;
    auto resolving = api->resolveAccessRequest(line.documentId, line.requestId, false, *answer);
    const auto resolved = co_await resolving;
    if (!self || !resolved)
        co_return;
    self->m_answeredRequests.insert(line.requestId);
    self->m_accessLines.removeIf(
        [&](const NativeAccessRequestLine& shown) { return shown.requestId == line.requestId; });
    self->publish();
}
