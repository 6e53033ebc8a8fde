#pragma once

#include "analysis/NativeAnalysisFinding.h"

#include "platform/JSONValue.h"
#include "platform/VocabularyWord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class JsonWriter;
class ScreenplayElement;

// Every body the deeper read exchanges with the service. Decoding is strict: a required member must be
// there, not null and of its kind; an optional one may be absent or null; other keys are ignored and no
// default is ever filled in. Encoding leaves empty optionals out.
namespace NativeAnalysisAPI {

// Where a run stands: the service's "running", "succeeded", "failed", "expired", and the two this program
// gives a run whose notes it cannot show: "locked" (no account key here) and "unreadable" (sealed under
// another key).
enum class RunStatus : quint8 {
    Other,
    Running,
    Succeeded,
    Failed,
    Expired,
    Locked,
    Unreadable
};
// How far a running read has gone: the whole script first, then scene by scene, then done.
enum class RunStage : quint8 {
    Other,
    Global,
    Scene,
    Done
};
// A note's importance and the model's confidence in it.
enum class FindingLevel : quint8 {
    Other,
    High,
    Medium,
    Low
};

} // namespace NativeAnalysisAPI

template<> struct VocabularyTexts<NativeAnalysisAPI::RunStatus> {
    static constexpr std::array<QStringView, 7> texts{u"",        u"running", u"succeeded", u"failed",
                                                      u"expired", u"locked",  u"unreadable"};
};
template<> struct VocabularyTexts<NativeAnalysisAPI::RunStage> {
    static constexpr std::array<QStringView, 4> texts{u"", u"global", u"scene", u"done"};
};
template<> struct VocabularyTexts<NativeAnalysisAPI::FindingLevel> {
    static constexpr std::array<QStringView, 4> texts{u"", u"high", u"medium", u"low"};
};

namespace NativeAnalysisAPI {

using RunStatusWord = VocabularyWord<RunStatus>;
using RunStageWord = VocabularyWord<RunStage>;
using FindingLevelWord = VocabularyWord<FindingLevel>;

struct Allowance {
    bool canRun = false;
    qint64 included = 0;
    qint64 remaining = 0;
    std::optional<QString> resetsAt;
    qint64 used = 0;

    static std::optional<Allowance> read(const JSONValue& value);
    friend bool operator==(const Allowance&, const Allowance&) = default;
};

struct ModelFinding {
    QStringList concerns;
    std::optional<FindingLevelWord> confidence;
    std::optional<QString> consider;
    QString detail;
    QList<qint64> elementIds;
    std::optional<FindingLevelWord> importance;
    QString title;

    QString key() const { return NativeAnalysis::findingKey(concerns, elementIds); }
    static std::optional<ModelFinding> read(const JSONValue& value);
    void write(JsonWriter& writer) const;
    friend bool operator==(const ModelFinding&, const ModelFinding&) = default;
};

struct Run {
    RunStatusWord status;
    std::optional<RunStageWord> stage;
    QList<ModelFinding> findings;
    qint64 droppedUnanchored = 0;
    std::optional<QString> finishedAt;
    std::optional<QString> runId;
    std::optional<QString> findingsCt;
    std::optional<bool> needsScript;

    static std::optional<Run> read(const JSONValue& value);
    void write(JsonWriter& writer) const;
    friend bool operator==(const Run&, const Run&) = default;
};

struct Overview {
    std::optional<Allowance> allowance;
    std::optional<Run> latest;
    std::optional<Run> previous;
    QHash<QString, NativeAnalysis::FindingState> states; // note id to state

    static std::optional<Overview> decoded(QByteArrayView body);
};

struct StartResponse {
    QString runId;
    std::optional<bool> needsScript;
    static std::optional<StartResponse> decoded(QByteArrayView body);
};

struct RunResponse {
    Run run;
    static std::optional<RunResponse> decoded(QByteArrayView body);
};

struct OKResponse {
    bool ok = false;
    static std::optional<OKResponse> decoded(QByteArrayView body);
};

// Request bodies, compact with "/" escaped; elements exactly as the script file writes them.
QByteArray startBody(const QString& documentId, const QList<ScreenplayElement>& elements);
QByteArray scriptBody(const QList<ScreenplayElement>& elements);
QByteArray notesBody(const QString& findingsCt);
QByteArray stateBody(const QString& documentId, const QString& noteId, NativeAnalysis::FindingState state);

} // namespace NativeAnalysisAPI
