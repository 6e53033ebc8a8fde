/*
 * Runs the planner script in a single JavaScript context that stays on one serial thread. create()
 * evaluates the script there and keeps a wrapper function; prepare() and prepareNow() then queue
 * jobs on the same thread, one awaited and the other blocking, and both end in prepareLocked().
 * Elements, voices and settings go in as JSON text, and the answer comes back as JSON text that is
 * decoded into a Planned. Failures are returned as a PlannerError, whose kind tells an unreadable
 * script and an unreadable answer from everything else.
 */
#include "listen/planner/NativeListenPlanner.h"

#include "listen/ListenJSON.h"

#include "platform/JavaScriptHost.h"
#include "platform/JsonFields.h"
#include "platform/JsonWriter.h"
#include "platform/SerialExecutor.h"

#include <QFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// The first three arguments arrive as JSON text and are parsed inside the script; `start` is
// passed as it is, a number or null. The outer parentheses make this an expression whose value is
// the function, which create() keeps and calls for each plan.
constexpr auto wrapperSource = "(function (elements, voices, saved, start) {\n"
                               "  return JSON.stringify(QuirewellListenPlanner.prepareListen(\n"
                               "    JSON.parse(elements), JSON.parse(voices), JSON.parse(saved), start\n"
                               "  ));\n"
                               "})";

using PlannerError = NativeListenPlanner::PlannerError;

PlannerError failed(const QString& message)
{
    return PlannerError{PlannerError::Kind::failed, message};
}

PlannerError failed(const JavaScriptError& error)
{
    const QString text = error.text();
    return failed(text.isEmpty() ? u"unknown error"_s : text);
}

} // namespace

// Outside any namespace, as the resource's initialiser is.
static void initListenResources()
{
    // The initialiser of a static local runs once, even if several threads call load() together.
    static const bool done = [] {
        Q_INIT_RESOURCE(listen);
        return true;
    }();
    Q_UNUSED(done);
}

// Starts empty and is filled by create()'s job on the planner's thread, where it is also used and
// destroyed. The function is declared after the host it belongs to, so it is destroyed before it.
struct NativeListenPlanner::Context {
    std::unique_ptr<JavaScriptHost> host;
    std::optional<JavaScriptValue> prepareFunction;
};

// The message is ignored for a missing script. An undecodable answer shares the prefix of a failed
// one: "The script could not be planned: the plan could not be read".
QString NativeListenPlanner::PlannerError::description() const
{
    if (kind == Kind::missing)
        return u"The script reader is missing from this copy of Quirewell."_s;
    return u"The script could not be planned: "_s + message;
}

// All four parts are required, and a single bad speaker rejects the whole answer, so a plan never
// reaches the model with speakers left out.
std::optional<NativeListenPlanner::Planned> NativeListenPlanner::Planned::decoded(QByteArrayView bytes)
{
    const std::optional<JSONObject> object = ListenJSON::object(bytes);
    if (!object)
        return std::nullopt;
    const auto speakers = JsonFields::array(*object, u"speakers"_s);
    auto decodedCast = JsonFields::record(*object, u"cast"_s, NativeListenAPI::Cast::decoded);
    const auto decodedOptions = JsonFields::record(*object, u"options"_s, NativeListenAPI::Options::decoded);
    auto decodedPlan = JsonFields::record(*object, u"plan"_s, NativeListenAPI::Plan::decoded);
    if (!speakers || !decodedCast || !decodedOptions || !decodedPlan)
        return std::nullopt;
    Planned planned;
    for (const JSONValue& item : **speakers) {
        std::optional<NativeListenAPI::Speaker> speaker = NativeListenAPI::Speaker::decoded(item);
        if (!speaker)
            return std::nullopt;
        planned.speakers.append(std::move(*speaker));
    }
    planned.cast = std::move(*decodedCast);
    planned.options = *decodedOptions;
    planned.plan = std::move(*decodedPlan);
    return planned;
}

NativeListenPlanner::NativeListenPlanner()
    : m_thread(std::make_unique<SerialExecutor>(u"listen planner"_s))
    , m_context(std::make_unique<Context>())
{}

// The explicit order matters. Left to the members' own order, m_context, declared last but one,
// would be destroyed before the thread and on whichever thread drops the last reference.
NativeListenPlanner::~NativeListenPlanner()
{
    // The context belongs to the planner's thread and goes with it.
    m_thread->post([context = std::move(m_context)]() mutable { context.reset(); });
    m_thread.reset();
}

// Both a file that can't be opened and one that isn't valid UTF-8 count as missing.
auto NativeListenPlanner::load(const QString& resource) -> Result<std::shared_ptr<NativeListenPlanner>>
{
    initListenResources();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(PlannerError{PlannerError::Kind::missing, {}});
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString source = decoder(bytes);
    // The decoder puts replacement characters where bytes are bad, so without this test an altered
    // script would be evaluated.
    if (decoder.hasError())
        return std::unexpected(PlannerError{PlannerError::Kind::missing, {}});
    return create(source);
}

// Blocks until the script has been evaluated on the planner's thread. The job may use a plain
// pointer to the context, because this function holds the planner and waits for the job to end.
auto NativeListenPlanner::create(const QString& source) -> Result<std::shared_ptr<NativeListenPlanner>>
{
    // Uses new because the constructor is private and make_shared could not reach it.
    std::shared_ptr<NativeListenPlanner> planner(new NativeListenPlanner());
    Context* context = planner->m_context.get();
    auto build = [context, source]() -> Result<QStringList> {
        auto host = JavaScriptHost::create(u"Quirewell Listen planner"_s);
        if (!host)
            return std::unexpected(failed(u"no JavaScript context"_s));
        // Must come before any use of QuirewellListenPlanner, which the script defines and the
        // wrapper and the tag lookup refer to.
        if (auto evaluated = (*host)->evaluate(source, u"ListenPlanner.js"_s); !evaluated)
            return std::unexpected(failed(evaluated.error()));
        auto wrapper = (*host)->evaluate<JavaScriptValue>(QString::fromLatin1(wrapperSource), u"wrapper"_s);
        if (!wrapper)
            return std::unexpected(failed(wrapper.error()));
        if (wrapper->isEmpty())
            return std::unexpected(failed(u"prepareListen is not in the bundle"_s));
        QStringList names;
        // The tag names are optional: an error or a value that is not a list leaves them empty,
        // entries that are not strings are skipped, and the planner is made all the same.
        auto declared = (*host)->evaluate(u"QuirewellListenPlanner.deliveryTagNames"_s, u"tags"_s);
        if (declared) {
            if (const JSONArray* list = declared->as<JSONArray>()) {
                for (const JSONValue& name : *list) {
                    if (const QString* text = name.as<QString>())
                        names.append(*text);
                }
            }
        }
        // Filled only once the required steps have succeeded. After a failure the half-made host
        // is a local of this job and is destroyed on the thread that made it.
        context->host = std::move(*host);
        context->prepareFunction = std::move(*wrapper);
        return names;
    };
    QFuture<Result<QStringList>> future = planner->m_thread->submit(std::move(build));
    future.waitForFinished();
    Result<QStringList> names = future.result();
    if (!names)
        return std::unexpected(names.error());
    // Set before the planner is handed out and not changed afterwards, so deliveryTagNames() can
    // be read from other threads without a lock.
    planner->m_deliveryTagNames = *names;
    return planner;
}

// Must run on the planner's thread. It takes no lock itself; the serial queue keeps two plans from
// using the context at once. The host and function can be used without a check because create()
// returns only planners whose context was filled.
auto NativeListenPlanner::prepareLocked(const QList<ScreenplayElement>& elements,
                                        const QList<NativeListenAPI::Voice>& voices,
                                        const std::optional<NativeListenAPI::Cast>& cast,
                                        const NativeListenAPI::Options& options, std::optional<qint64> startElementID)
    -> Result<Planned>
{
    JsonWriter writer(JsonFormat{JsonFormat::Layout::Compact, false, false});
    writer.beginArray();
    for (const ScreenplayElement& element : elements)
        element.write(writer);
    writer.endArray();
    auto elementsText = writer.finish();
    if (!elementsText)
        return std::unexpected(failed(elementsText.error().text()));
    JSONArray voiceList;
    for (const NativeListenAPI::Voice& voice : voices)
        voiceList.append(voice.json());
    // With no cast the key is left out altogether, rather than sent as null.
    JSONObject saved{{u"options"_s, options.json()}};
    if (cast)
        saved.insert(u"cast"_s, cast->json());
    // A start element 42 goes in as the number 42, no start element as null.
    const JSONValue start = startElementID ? JSONValue(*startElementID) : JSONValue(nullptr);

    const JavaScriptArguments arguments{JSONValue(QString::fromUtf8(*elementsText)),
                                        JSONValue(QString::fromUtf8(ListenJSON::compact(voiceList))),
                                        JSONValue(QString::fromUtf8(ListenJSON::compact(saved))), start};
    auto answer = m_context->host->call(*m_context->prepareFunction, QString(), arguments);
    if (!answer)
        return std::unexpected(failed(answer.error()));
    const QString* text = answer->as<QString>();
    if (!text)
        return std::unexpected(failed(u"no plan came back"_s));
    std::optional<Planned> planned = Planned::decoded(text->toUtf8());
    if (!planned)
        return std::unexpected(PlannerError{PlannerError::Kind::undecodable, u"the plan could not be read"_s});
    return std::move(*planned);
}

// Must not be called from the planner's own thread: the job would sit in the queue behind the
// caller, which would wait for it forever.
auto NativeListenPlanner::prepareNow(const QList<ScreenplayElement>& elements,
                                     const QList<NativeListenAPI::Voice>& voices,
                                     const std::optional<NativeListenAPI::Cast>& cast,
                                     const NativeListenAPI::Options& options, std::optional<qint64> startElementID)
    -> Result<Planned>
{
    auto job = [this, elements, voices, cast, options, startElementID] {
        return prepareLocked(elements, voices, cast, options, startElementID);
    };
    QFuture<Result<Planned>> future = m_thread->submit(std::move(job));
    future.waitForFinished();
    return future.result();
}

auto NativeListenPlanner::prepare(QList<ScreenplayElement> elements, QList<NativeListenAPI::Voice> voices,
                                  std::optional<NativeListenAPI::Cast> cast, NativeListenAPI::Options options,
                                  std::optional<qint64> startElementID) -> QCoro::Task<Result<Planned>>
{
    // The job runs later on another thread, so it owns its arguments. `this` is a plain pointer,
    // so the caller must hold the planner until the task ends, as NativeListenModel::plan() does.
    auto job = [this, elements = std::move(elements), voices = std::move(voices), cast = std::move(cast), options,
                startElementID] { return prepareLocked(elements, voices, cast, options, startElementID); };
    auto task = runOn(*m_thread, std::move(job));
    co_return co_await task;
}
