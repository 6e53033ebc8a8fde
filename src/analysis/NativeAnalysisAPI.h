#pragma once

#include "analysis/NativeAnalysisFinding.h"

#include "platform/JSONValue.h"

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
    std::optional<QString> confidence;
    std::optional<QString> consider;
    QString detail;
    QList<qint64> elementIds;
    std::optional<QString> importance;
    QString title;

    QString key() const { return NativeAnalysis::findingKey(concerns, elementIds); }
    static std::optional<ModelFinding> read(const JSONValue& value);
    void write(JsonWriter& writer) const;
    friend bool operator==(const ModelFinding&, const ModelFinding&) = default;
};

struct Run {
    QString status;
    std::optional<QString> stage;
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
