#pragma once

#include "analysis/NativeAnalysisAPI.h"

#include "model/ScreenplayElement.h"
#include "service/NativeCloudAPIClient.h"

#include <QCoro/QCoroTask>

#include <optional>

// The deeper read's exchanges with the service, each one request through the client's checks. Nothing is
// retried here; the analysis model decides. An id that cannot stay one path segment of its own (empty,
// "." or "..") is refused before anything is sent, so a token never reaches another path.
namespace NativeAnalysisCalls {

inline constexpr int startTimeoutMs = 120'000;
inline constexpr int runTimeoutMs = 150'000;

QCoro::Task<NativeCloudResult<NativeAnalysisAPI::Overview>> analysisOverview(NativeCloudAPIClient client,
                                                                             QString documentID, QString token);
QCoro::Task<NativeCloudResult<NativeAnalysisAPI::StartResponse>>
startAnalysis(NativeCloudAPIClient client, QString documentID, QList<ScreenplayElement> elements, QString token);
// "GET" without elements, "POST" with them (an empty list too).
QCoro::Task<NativeCloudResult<NativeAnalysisAPI::Run>> analysisRun(NativeCloudAPIClient client, QString runID,
                                                                   std::optional<QList<ScreenplayElement>> elements,
                                                                   QString token);
// 409 and 410 pass through to the body: a run in it is an answer. 409 without one is "That read hasn't
// finished."; any other undecodable answer is invalidResponse (both bare, not logged).
QCoro::Task<NativeCloudResult<NativeAnalysisAPI::Run>> storeAnalysisNotes(NativeCloudAPIClient client, QString runID,
                                                                          QString findingsCt, QString token);
// The triage of one note. Any answer that decodes as {"ok": <flag>} is accepted, {"ok": false} too.
QCoro::Task<NativeCloudResult<void>> postFindingState(NativeCloudAPIClient client, QString documentID, QString noteID,
                                                      NativeAnalysis::FindingState state, QString token);

// The run id as one percent-encoded path segment ("a/b c" → "a%2Fb%20c"), or nothing for "", "." and "..".
std::optional<QString> runSegment(const QString& runID);

} // namespace NativeAnalysisCalls
