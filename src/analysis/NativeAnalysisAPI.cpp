/*
 * Turns the service's JSON answers into typed values and builds the JSON bodies of the requests. A
 * decoded function parses the bytes into an object and passes nested objects on to the read
 * functions, which work on values already parsed. Both give nullopt when a member fails its check,
 * so a caller gets a whole value or nothing. Writing goes the other way: a body function opens the
 * outer object on a JsonWriter, lists and nested values are written into it, and finished takes
 * the bytes out.
 */
#include "analysis/NativeAnalysisAPI.h"

#include "model/ScreenplayElement.h"
#include "platform/JsonFields.h"
#include "platform/JsonWriter.h"

using namespace Qt::StringLiterals;

namespace NativeAnalysisAPI {

namespace {

// The answers' integers: whole numbers of magnitude at most 9.2e18, a little inside qint64's range.
constexpr JsonFields::IntegerRange answerIntegers{-9.2e18, 9.2e18};

// Shared by the four request bodies below. The write methods of ModelFinding and Run take the
// caller's writer instead, so their layout is the caller's choice.
JsonFormat wireFormat()
{
    return {JsonFormat::Layout::Compact, false, true};
}

// A writer that fails gives an empty array here. That can't be mistaken for a real body, since
// even an object without members takes two bytes.
QByteArray finished(JsonWriter& w)
{
    auto bytes = w.finish();
    return bytes ? *bytes : QByteArray();
}

// Writes one member, not a whole object, so the caller must have begun an object and must end it.
// An empty list still gives "elements":[].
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
    const auto canRun = JsonFields::boolean(*o, u"canRun"_s);
    const auto included = JsonFields::integer(*o, u"included"_s, answerIntegers);
    const auto remaining = JsonFields::integer(*o, u"remaining"_s, answerIntegers);
    const auto resetsAt = JsonFields::optionalString(*o, u"resetsAt"_s);
    const auto used = JsonFields::integer(*o, u"used"_s, answerIntegers);
    // For resetsAt there are two optionals, one in the other: the outer is empty when the member
    // is unacceptable, the inner when it is merely absent or null. Only the outer is tested, so an
    // answer without a reset time still decodes.
    if (!canRun || !included || !remaining || !resetsAt || !used)
        return std::nullopt;
    return Allowance{*canRun, *included, *remaining, *resetsAt, *used};
}

std::optional<ModelFinding> ModelFinding::read(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto concerns = JsonFields::strings(*o, u"concerns"_s);
    const auto confidence = JsonFields::optionalString(*o, u"confidence"_s);
    const auto consider = JsonFields::optionalString(*o, u"consider"_s);
    const auto detail = JsonFields::string(*o, u"detail"_s);
    const auto ids = JsonFields::integers(*o, u"elementIds"_s, answerIntegers);
    const auto importance = JsonFields::optionalString(*o, u"importance"_s);
    const auto title = JsonFields::string(*o, u"title"_s);
    if (!concerns || !confidence || !consider || !detail || !ids || !importance || !title)
        return std::nullopt;
    // The two level words are converted after the check, so a word outside the vocabulary does not
    // reject the finding; only a value that isn't text does.
    return ModelFinding{*concerns, Vocabulary::optionalWord<FindingLevel>(*confidence), *consider, *detail,
                        *ids,      Vocabulary::optionalWord<FindingLevel>(*importance), *title};
}

// Uses the member names that read expects. Both arrays are written even when empty, because read
// requires them, while empty optionals may be left out.
void ModelFinding::write(JsonWriter& w) const
{
    w.beginObject();
    w.key(u"concerns"_s);
    w.beginArray();
    for (const QString& concern : concerns)
        w.value(concern);
    w.endArray();
    w.member(u"confidence"_s, Vocabulary::optionalText(confidence));
    w.member(u"consider"_s, consider);
    w.member(u"detail"_s, detail);
    w.key(u"elementIds"_s);
    w.beginArray();
    for (qint64 id : elementIds)
        w.value(id);
    w.endArray();
    w.member(u"importance"_s, Vocabulary::optionalText(importance));
    w.member(u"title"_s, title);
    w.endObject();
}

std::optional<Run> Run::read(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto status = JsonFields::string(*o, u"status"_s);
    const auto stage = JsonFields::optionalString(*o, u"stage"_s);
    const auto dropped = JsonFields::integer(*o, u"droppedUnanchored"_s, answerIntegers);
    const auto finishedAt = JsonFields::optionalString(*o, u"finishedAt"_s);
    const auto runId = JsonFields::optionalString(*o, u"runId"_s);
    const auto findingsCt = JsonFields::optionalString(*o, u"findingsCt"_s);
    const auto needsScript = JsonFields::optionalBoolean(*o, u"needsScript"_s);
    const auto findings = JsonFields::array(*o, u"findings"_s);
    if (!status || !stage || !dropped || !finishedAt || !runId || !findingsCt || !needsScript || !findings)
        return std::nullopt;
    // The findings start empty here and are filled below, because each of them can still fail to
    // decode.
    Run run{RunStatusWord::fromText(*status),
            Vocabulary::optionalWord<RunStage>(*stage),
            {},
            *dropped,
            *finishedAt,
            *runId,
            *findingsCt,
            *needsScript};
    run.findings.reserve((*findings)->size());
    // The first star opens the optional, the second reaches the array. One bad finding rejects the
    // run rather than shortening its list: if the second of three lacks "title", the first,
    // already appended, is dropped with the rest.
    for (const JSONValue& item : **findings) {
        auto finding = ModelFinding::read(item);
        if (!finding)
            return std::nullopt;
        run.findings.append(std::move(*finding));
    }
    return run;
}

// The counterpart of read: status, findings and droppedUnanchored are required there, so they are
// written whatever they hold.
void Run::write(JsonWriter& w) const
{
    w.beginObject();
    w.member(u"status"_s, status.text());
    w.member(u"stage"_s, Vocabulary::optionalText(stage));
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
    const auto o = JsonFields::parsedObject(body);
    if (!o)
        return std::nullopt;
    // A run that was never made may be missing, but one that is present must decode fully, or the
    // overview is refused with it.
    const auto allowance = JsonFields::optionalRecord(*o, u"allowance"_s, Allowance::read);
    const auto latest = JsonFields::optionalRecord(*o, u"latest"_s, Run::read);
    const auto previous = JsonFields::optionalRecord(*o, u"previous"_s, Run::read);
    const auto states = JsonFields::object(*o, u"states"_s);
    if (!allowance || !latest || !previous || !states)
        return std::nullopt;
    Overview overview{*allowance, *latest, *previous, {}};
    // Keys are taken as they come, but each value must name a known state. Unlike a run's status
    // word, an unknown one fails the overview.
    for (auto it = (*states)->cbegin(); it != (*states)->cend(); ++it) {
        const QString* raw = it->as<QString>();
        // A value that isn't text gives a null pointer and ends as nullopt too, so the one test
        // below covers both cases.
        const auto state = raw ? NativeAnalysis::findingStateFromRawValue(*raw) : std::nullopt;
        if (!state)
            return std::nullopt;
        overview.states.insert(it.key(), *state);
    }
    return overview;
}

std::optional<StartResponse> StartResponse::decoded(QByteArrayView body)
{
    const auto o = JsonFields::parsedObject(body);
    if (!o)
        return std::nullopt;
    const auto runId = JsonFields::string(*o, u"runId"_s);
    // Three outcomes stay distinct for the caller: true, false, and not said.
    const auto needsScript = JsonFields::optionalBoolean(*o, u"needsScript"_s);
    if (!runId || !needsScript)
        return std::nullopt;
    return StartResponse{*runId, *needsScript};
}

std::optional<RunResponse> RunResponse::decoded(QByteArrayView body)
{
    const auto o = JsonFields::parsedObject(body);
    if (!o)
        return std::nullopt;
    // The run sits inside an envelope, {"run": {...}}, and is required here, whereas the
    // overview's runs are optional.
    auto run = JsonFields::record(*o, u"run"_s, Run::read);
    if (!run)
        return std::nullopt;
    return RunResponse{std::move(*run)};
}

std::optional<OKResponse> OKResponse::decoded(QByteArrayView body)
{
    const auto o = JsonFields::parsedObject(body);
    if (!o)
        return std::nullopt;
    // The flag must be present, but its value is only carried along: {"ok": false} decodes as well
    // as {"ok": true}.
    const auto ok = JsonFields::boolean(*o, u"ok"_s);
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

// With no elements the body is {"elements":[]}, not empty bytes, so it passes a caller's test for
// a failed encoding.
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
    // The note's id travels under "key". The overview returns the states in an object keyed by
    // note id.
    w.member(u"key"_s, noteId);
    w.member(u"state"_s, NativeAnalysis::rawValue(state));
    w.endObject();
    return finished(w);
}

} // namespace NativeAnalysisAPI
