#include "analysis/NativeAnalysisAPI.h"

#include "model/ScreenplayElement.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace NativeAnalysisAPI {

namespace {

// Outer nothing: the member breaks its rule. For required members the inner value is always there.
template <typename T>
using Field = std::optional<std::optional<T>>;

const JSONValue* member(const JSONObject& object, const QString& key)
{
    auto found = object.constFind(key);
    return found == object.constEnd() || found->isNull() ? nullptr : &*found;
}

std::optional<qint64> integer(const JSONValue& value)
{
    const double* n = value.as<double>();
    if (!n || !std::isfinite(*n) || std::trunc(*n) != *n || std::abs(*n) > 9.2e18)
        return std::nullopt;
    return qint64(*n);
}

template <typename T, typename Read>
Field<T> optionalField(const JSONObject& object, const QString& key, Read read)
{
    const JSONValue* value = member(object, key);
    if (!value)
        return Field<T>(std::in_place, std::nullopt);
    std::optional<T> read_ = read(*value);
    if (!read_)
        return std::nullopt;
    return Field<T>(std::in_place, std::move(*read_));
}

std::optional<QString> text(const JSONValue& value)
{
    const QString* s = value.as<QString>();
    return s ? std::optional<QString>(*s) : std::nullopt;
}

std::optional<bool> flag(const JSONValue& value)
{
    const bool* b = value.as<bool>();
    return b ? std::optional<bool>(*b) : std::nullopt;
}

std::optional<QStringList> texts(const JSONValue& value)
{
    const JSONArray* array = value.as<JSONArray>();
    if (!array)
        return std::nullopt;
    QStringList out;
    for (const JSONValue& item : *array) {
        const QString* s = item.as<QString>();
        if (!s)
            return std::nullopt;
        out.append(*s);
    }
    return out;
}

std::optional<QList<qint64>> integers(const JSONValue& value)
{
    const JSONArray* array = value.as<JSONArray>();
    if (!array)
        return std::nullopt;
    QList<qint64> out;
    for (const JSONValue& item : *array) {
        const auto n = integer(item);
        if (!n)
            return std::nullopt;
        out.append(*n);
    }
    return out;
}

template <typename T, typename Read>
std::optional<T> required(const JSONObject& object, const QString& key, Read read)
{
    const JSONValue* value = member(object, key);
    return value ? read(*value) : std::nullopt;
}

std::optional<JSONObject> object(QByteArrayView body)
{
    auto value = JsonReader::read(body);
    if (!value || !value->is<JSONObject>())
        return std::nullopt;
    return *value->as<JSONObject>();
}

JsonFormat wireFormat()
{
    return {JsonFormat::Layout::Compact, false, true};
}

QByteArray finished(JsonWriter& w)
{
    auto bytes = w.finish();
    return bytes ? *bytes : QByteArray();
}

void writeElements(JsonWriter& w, const QList<ScreenplayElement>& elements)
{
    w.key(u"elements"_s);
    w.beginArray();
    for (const ScreenplayElement& element : elements)
        element.write(w);
    w.endArray();
}

} // namespace

std::optional<Allowance> Allowance::read(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto canRun = required<bool>(*o, u"canRun"_s, flag);
    const auto included = required<qint64>(*o, u"included"_s, integer);
    const auto remaining = required<qint64>(*o, u"remaining"_s, integer);
    const auto resetsAt = optionalField<QString>(*o, u"resetsAt"_s, text);
    const auto used = required<qint64>(*o, u"used"_s, integer);
    if (!canRun || !included || !remaining || !resetsAt || !used)
        return std::nullopt;
    return Allowance{*canRun, *included, *remaining, *resetsAt, *used};
}

std::optional<ModelFinding> ModelFinding::read(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto concerns = required<QStringList>(*o, u"concerns"_s, texts);
    const auto confidence = optionalField<QString>(*o, u"confidence"_s, text);
    const auto consider = optionalField<QString>(*o, u"consider"_s, text);
    const auto detail = required<QString>(*o, u"detail"_s, text);
    const auto ids = required<QList<qint64>>(*o, u"elementIds"_s, integers);
    const auto importance = optionalField<QString>(*o, u"importance"_s, text);
    const auto title = required<QString>(*o, u"title"_s, text);
    if (!concerns || !confidence || !consider || !detail || !ids || !importance || !title)
        return std::nullopt;
    return ModelFinding{*concerns, *confidence, *consider, *detail, *ids, *importance, *title};
}

void ModelFinding::write(JsonWriter& w) const
{
    w.beginObject();
    w.key(u"concerns"_s);
    w.beginArray();
    for (const QString& concern : concerns)
        w.value(concern);
    w.endArray();
    w.member(u"confidence"_s, confidence);
    w.member(u"consider"_s, consider);
    w.member(u"detail"_s, detail);
    w.key(u"elementIds"_s);
    w.beginArray();
    for (qint64 id : elementIds)
        w.value(id);
    w.endArray();
    w.member(u"importance"_s, importance);
    w.member(u"title"_s, title);
    w.endObject();
}

std::optional<Run> Run::read(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto status = required<QString>(*o, u"status"_s, text);
    const auto stage = optionalField<QString>(*o, u"stage"_s, text);
    const auto dropped = required<qint64>(*o, u"droppedUnanchored"_s, integer);
    const auto finishedAt = optionalField<QString>(*o, u"finishedAt"_s, text);
    const auto runId = optionalField<QString>(*o, u"runId"_s, text);
    const auto findingsCt = optionalField<QString>(*o, u"findingsCt"_s, text);
    const auto needsScript = optionalField<bool>(*o, u"needsScript"_s, flag);
    const JSONValue* findings = member(*o, u"findings"_s);
    const JSONArray* list = findings ? findings->as<JSONArray>() : nullptr;
    if (!status || !stage || !dropped || !finishedAt || !runId || !findingsCt || !needsScript || !list)
        return std::nullopt;
    Run run{*status, *stage, {}, *dropped, *finishedAt, *runId, *findingsCt, *needsScript};
    run.findings.reserve(list->size());
    for (const JSONValue& item : *list) {
        auto finding = ModelFinding::read(item);
        if (!finding)
            return std::nullopt;
        run.findings.append(std::move(*finding));
    }
    return run;
}

void Run::write(JsonWriter& w) const
{
    w.beginObject();
    w.member(u"status"_s, status);
    w.member(u"stage"_s, stage);
    w.key(u"findings"_s);
    w.beginArray();
    for (const ModelFinding& finding : findings)
        finding.write(w);
    w.endArray();
    w.member(u"droppedUnanchored"_s, droppedUnanchored);
    w.member(u"finishedAt"_s, finishedAt);
    w.member(u"runId"_s, runId);
    w.member(u"findingsCt"_s, findingsCt);
    w.member(u"needsScript"_s, needsScript);
    w.endObject();
}

std::optional<Overview> Overview::decoded(QByteArrayView body)
{
    const auto o = object(body);
    if (!o)
        return std::nullopt;
    const auto allowance = optionalField<Allowance>(*o, u"allowance"_s, Allowance::read);
    const auto latest = optionalField<Run>(*o, u"latest"_s, Run::read);
    const auto previous = optionalField<Run>(*o, u"previous"_s, Run::read);
    const JSONValue* states = member(*o, u"states"_s);
    const JSONObject* map = states ? states->as<JSONObject>() : nullptr;
    if (!allowance || !latest || !previous || !map)
        return std::nullopt;
    Overview overview{*allowance, *latest, *previous, {}};
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        const QString* raw = it->as<QString>();
        const auto state = raw ? NativeAnalysis::findingStateFromRawValue(*raw) : std::nullopt;
        if (!state)
            return std::nullopt;
        overview.states.insert(it.key(), *state);
    }
    return overview;
}

std::optional<StartResponse> StartResponse::decoded(QByteArrayView body)
{
    const auto o = object(body);
    if (!o)
        return std::nullopt;
    const auto runId = required<QString>(*o, u"runId"_s, text);
    const auto needsScript = optionalField<bool>(*o, u"needsScript"_s, flag);
    if (!runId || !needsScript)
        return std::nullopt;
    return StartResponse{*runId, *needsScript};
}

std::optional<RunResponse> RunResponse::decoded(QByteArrayView body)
{
    const auto o = object(body);
    if (!o)
        return std::nullopt;
    const JSONValue* run = member(*o, u"run"_s);
    auto read = run ? Run::read(*run) : std::nullopt;
    if (!read)
        return std::nullopt;
    return RunResponse{std::move(*read)};
}

std::optional<OKResponse> OKResponse::decoded(QByteArrayView body)
{
    const auto o = object(body);
    if (!o)
        return std::nullopt;
    const auto ok = required<bool>(*o, u"ok"_s, flag);
    if (!ok)
        return std::nullopt;
    return OKResponse{*ok};
}

QByteArray startBody(const QString& documentId, const QList<ScreenplayElement>& elements)
{
    JsonWriter w(wireFormat());
    w.beginObject();
    w.member(u"documentId"_s, documentId);
    writeElements(w, elements);
    w.endObject();
    return finished(w);
}

QByteArray scriptBody(const QList<ScreenplayElement>& elements)
{
    JsonWriter w(wireFormat());
    w.beginObject();
    writeElements(w, elements);
    w.endObject();
    return finished(w);
}

QByteArray notesBody(const QString& findingsCt)
{
    JsonWriter w(wireFormat());
    w.beginObject();
    w.member(u"findingsCt"_s, findingsCt);
    w.endObject();
    return finished(w);
}

QByteArray stateBody(const QString& documentId, const QString& noteId, NativeAnalysis::FindingState state)
{
    JsonWriter w(wireFormat());
    w.beginObject();
    w.member(u"documentId"_s, documentId);
    w.member(u"key"_s, noteId);
    w.member(u"state"_s, NativeAnalysis::rawValue(state));
    w.endObject();
    return finished(w);
}

} // namespace NativeAnalysisAPI
