/*
 * Sends the analysis requests and turns each answer into a typed result or an error. Every call
 * follows the same path: build the request, add the bearer token, set a body where one is needed,
 * then await the client and unwrap what it decoded. Run ids go through runSegment before a request
 * is made. The coroutines take their arguments by value, so that these live in the coroutine's
 * frame across the co_await; references could dangle by then.
 */
#include "analysis/NativeAnalysisCalls.h"

#include "errors/NativeAPIFailure.h"
#include "service/NativeCollaborationPath.h"
#include "reporting/support/NativeSupportCode.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace NativeAnalysisCalls {

namespace {

void authorize(NativeURLRequest& request, const QString& token)
{
    request.setValue("Authorization", "Bearer " + token.toUtf8());
}

// Made locally when the id gives no path segment; no request has been sent at that point.
NativeAnyError refusedRun()
{
    return NativeAnyError(NativeCloudError::notFound(u"That read can't be found."_s));
}

// Stands for a body that could not be written, which the body functions report as empty bytes.
NativeAnyError unencodable()
{
    return NativeAnyError(NativeCloudError::invalidResponse());
}

} // namespace

std::optional<QString> runSegment(const QString& runID)
{
    return NativeCollaborationPath::segment(runID);
}

QCoro::Task<NativeCloudResult<NativeAnalysisAPI::Overview>> analysisOverview(NativeCloudAPIClient client,
                                                                             QString documentID, QString token)
{
    // Only unreserved characters stay as they are, so an id can never add a parameter of its own.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(documentID));
    NativeURLRequest made = client.request(u"/api/intelligence/analysis?documentId="_s + encoded, "GET");
    authorize(made, token);
    auto sending = client.decodedResponse<NativeAnalysisAPI::Overview>(std::move(made));
    co_return co_await sending;
}

QCoro::Task<NativeCloudResult<NativeAnalysisAPI::StartResponse>>
startAnalysis(NativeCloudAPIClient client, QString documentID, QList<ScreenplayElement> elements, QString token)
{
    NativeURLRequest made = client.request(u"/api/intelligence/analysis"_s, "POST");
    authorize(made, token);
    made.timeoutMs = startTimeoutMs;
    made.body = NativeAnalysisAPI::startBody(documentID, elements);
    // Stops before sending. Even a script without elements gives a non-empty body, so this catches
    // only a failed encoding.
    if (made.body.isEmpty())
        co_return std::unexpected(unencodable());
    auto sending = client.decodedResponse<NativeAnalysisAPI::StartResponse>(std::move(made));
    co_return co_await sending;
}

QCoro::Task<NativeCloudResult<NativeAnalysisAPI::Run>>
analysisRun(NativeCloudAPIClient client, QString runID, std::optional<QList<ScreenplayElement>> elements, QString token)
{
    const std::optional<QString> segment = runSegment(runID);
    if (!segment)
        co_return std::unexpected(refusedRun());
    // The method depends on whether a list was given, not on whether it holds anything: nullopt
    // asks with GET, an empty list posts {"elements":[]}.
    NativeURLRequest made = client.request(u"/api/intelligence/analysis/"_s + *segment, elements ? "POST" : "GET");
    authorize(made, token);
    made.timeoutMs = runTimeoutMs;
    if (elements) {
        made.body = NativeAnalysisAPI::scriptBody(*elements);
        if (made.body.isEmpty())
            co_return std::unexpected(unencodable());
    }
    auto sending = client.decodedResponse<NativeAnalysisAPI::RunResponse>(std::move(made));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    // The envelope is taken off here, so callers deal with the run alone.
    co_return std::move(answer->run);
}

QCoro::Task<NativeCloudResult<NativeAnalysisAPI::Run>> storeAnalysisNotes(NativeCloudAPIClient client, QString runID,
                                                                          QString findingsCt, QString token)
{
    const std::optional<QString> segment = runSegment(runID);
    if (!segment)
        co_return std::unexpected(refusedRun());
    NativeURLRequest made = client.request(u"/api/intelligence/analysis/"_s + *segment + u"/notes"_s, "PUT");
    authorize(made, token);
    made.body = NativeAnalysisAPI::notesBody(findingsCt);
    // These two statuses must come back as answers, not errors, for their bodies to be read below.
    auto sending = client.checkedResponse(std::move(made), {409, 410});
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    // The body is tried before the status is looked at, so a 409 that carries a run succeeds.
    // Testing the status first would lose that run. A 410 without a run falls through to the last
    // line.
    if (auto decoded = NativeAnalysisAPI::RunResponse::decoded(answer->body))
        co_return std::move(decoded->run);
    if (answer->status == 409)
        co_return std::unexpected(NativeAnyError(NativeCloudError::conflict(u"That read hasn't finished."_s)));
    co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
}

QCoro::Task<NativeCloudResult<void>> postFindingState(NativeCloudAPIClient client, QString documentID, QString noteID,
                                                      NativeAnalysis::FindingState state, QString token)
{
    NativeURLRequest made = client.request(u"/api/intelligence/analysis/findings"_s, "POST");
    authorize(made, token);
    made.body = NativeAnalysisAPI::stateBody(documentID, noteID, state);
    auto sending = client.decodedResponse<NativeAnalysisAPI::OKResponse>(std::move(made));
    // The answer must still have a boolean "ok"; an empty object, for instance, does not decode
    // and comes back as an error.
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    // An answer that decodes is the service's acceptance; what its "ok" says is not looked at.
    co_return {};
}

} // namespace NativeAnalysisCalls
