/*
 * Runs Automerge calls by name against a module compiled into the program. call() turns the
 * arguments into values on the package's heap, sends them to a kept document or to the WasmGlue
 * functions, and turns the result into JSON, bytes or a new handle. A handle is only a number:
 * m_slots maps it to the package's document, from keep() until release() frees that document. The
 * engine belongs to the thread that constructed it, and call() and evaluate() refuse other threads
 * before they touch the heap. Failures come back as JavaScriptError values, either raised by the
 * package or made here as refusals.
 */
#include "WasmAutomergeEngine.h"

#include "WasmGlue.h"

#include <QCryptographicHash>
#include <QResource>

#include <cstring>

#include <cmath>

namespace {

JavaScriptError refusal(JavaScriptError::Kind kind, const QString& message)
{
    return JavaScriptError(kind, message);
}

// Keeps the thrown name beside the message, so a caller can still tell one kind of package error
// from another.
JavaScriptError exception(const WasmPackage::Thrown& thrown)
{
    JavaScriptError error(JavaScriptError::Kind::Exception, thrown.message);
    error.name = thrown.name;
    return error;
}

// Builds the value tree on the given heap, children before they are attached. {"a": [1, null]}
// becomes an object whose "a" is an array of the number 1 and a null pointer.
WasmValue* fromJson(WasmHeap& h, const JSONValue& json)
{
    if (const QString* s = json.as<QString>())
        return h.string(*s);
    if (const double* n = json.as<double>())
        return h.number(*n);
    if (const bool* b = json.as<bool>())
        return WasmHeap::boolean(*b);
    if (const JSONArray* array = json.as<JSONArray>()) {
        WasmValue* result = h.array();
        for (const JSONValue& element : *array)
            result->push(fromJson(h, element));
        return result;
    }
    if (const JSONObject* object = json.as<JSONObject>()) {
        WasmValue* result = h.object();
        for (auto it = object->cbegin(); it != object->cend(); ++it)
            result->setProperty(it.key(), fromJson(h, it.value()));
        return result;
    }
    // JSON null matches none of the tests above and becomes a null pointer, not a value of kind
    // Null. Code that takes these values must test the pointer before it asks for kind().
    return nullptr;
}

// A value as JSON, as the JavaScript host converts one: undefined reads as null; big integers, symbols
// and objects that are not plain (bytes, dates, errors) are refused.
std::optional<JSONValue> toJson(const WasmValue* v, QString* where)
{
    if (!v)
        return JSONValue();
    switch (v->kind()) {
    case WasmValue::Kind::Undefined:
    case WasmValue::Kind::Null:
        return JSONValue();
    case WasmValue::Kind::Boolean:
        return JSONValue(v->boolean());
    case WasmValue::Kind::Number:
        // JSON has no NaN or infinity, so both read as null.
        return std::isfinite(v->number()) ? JSONValue(v->number()) : JSONValue();
    case WasmValue::Kind::String:
        return JSONValue(v->string());
    case WasmValue::Kind::Array: {
        JSONArray array;
        array.reserve(qsizetype(v->elements().size()));
        for (const WasmValue* element : v->elements()) {
            // One element that cannot be converted refuses the whole array, and the innermost
            // refusal is the one that fills in where.
            std::optional<JSONValue> converted = toJson(element, where);
            if (!converted)
                return std::nullopt;
            array.append(std::move(*converted));
        }
        return JSONValue(std::move(array));
    }
    case WasmValue::Kind::Object: {
        JSONObject object;
        for (const auto& [key, member] : v->properties()) {
            // Only an undefined member is dropped; a null pointer or Null member stays as null.
            // {a: undefined, b: null} gives {"b": null}, while in an array undefined becomes null
            // so that later elements keep their index.
            if (member && member->kind() == WasmValue::Kind::Undefined)
                continue; // JSON leaves undefined members out
            std::optional<JSONValue> converted = toJson(member, where);
            if (!converted)
                return std::nullopt;
            object.insert(key, std::move(*converted));
        }
        return JSONValue(std::move(object));
    }
    default:
        if (where)
            *where = v->kind() == WasmValue::Kind::BigInt ? QStringLiteral("a big integer")
                                                          : QStringLiteral("an object that is not plain");
        return std::nullopt;
    }
}

// Whether the package's bytes are those the module was compiled from: the build embeds the same file
// (":/automerge/automerge.wasm"), compared byte for byte; the digest the build took of it for a program
// without the resource.
bool isCompiledModule(const QByteArray& bytes)
{
    const QResource embedded(QStringLiteral(":/automerge/automerge.wasm"));
    // data() gives the bytes as stored, so they can be compared directly only when the resource is
    // not compressed. The sizes are compared first, which keeps memcmp within both buffers.
    if (embedded.isValid() && embedded.compressionAlgorithm() == QResource::NoCompression)
        return embedded.size() == bytes.size()
            && std::memcmp(embedded.data(), bytes.constData(), std::size_t(bytes.size())) == 0;
    // toHex() writes lowercase digits, so the build's constant has to be lowercase too.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() == QW_AUTOMERGE_WASM_SHA256;
}

} // namespace

// Returns null when the package cannot be made; error is handed on to WasmPackage::make.
std::unique_ptr<WasmAutomergeEngine> WasmAutomergeEngine::make(QString* error)
{
    std::unique_ptr<WasmPackage> package = WasmPackage::make(error);
    if (!package)
        return nullptr;
    return std::unique_ptr<WasmAutomergeEngine>(new WasmAutomergeEngine(std::move(package)));
}

WasmAutomergeEngine::WasmAutomergeEngine(std::unique_ptr<WasmPackage> package)
    : m_package(std::move(package))
    , m_owner(QThread::currentThread())
{}

bool WasmAutomergeEngine::isOwnerThread() const
{
    return QThread::currentThread() == m_owner;
}

// Each document takes the next number and a released number is not handed out again, so an old
// handle finds nothing instead of a later document.
AutomergeEngineHandle WasmAutomergeEngine::keep(u32 document)
{
    const quint64 number = m_nextSlot++;
    m_slots.insert(number, document);
    return AutomergeEngineHandle{number};
}

std::expected<AutomergeEngineResult, JavaScriptError>
WasmAutomergeEngine::evaluate(const QString&, const QString& sourceName, AutomergeEngineAnswer)
{
    if (!isOwnerThread())
        return std::unexpected(refusal(JavaScriptError::Kind::WrongThread,
                                       QStringLiteral("The Automerge engine belongs to another thread.")));
    // The package's glue and the layer's are this engine's own code: no script is run.
    return std::unexpected(
        refusal(JavaScriptError::Kind::NotCallable, QStringLiteral("This engine runs no scripts: ") + sourceName));
}

// A handle travels as a plain number value holding the document from m_slots, which call() reads
// back for the glue. Success can still carry a null pointer, for JSON null.
std::expected<WasmValue*, JavaScriptError> WasmAutomergeEngine::argument(const AutomergeEngineArgument& given)
{
    WasmHeap& h = m_package->heap();
    if (const JSONValue* json = std::get_if<JSONValue>(&given))
        return fromJson(h, *json);
    if (const QByteArray* bytes = std::get_if<QByteArray>(&given))
        return h.bytes(*bytes);
    const AutomergeEngineHandle handle = std::get<AutomergeEngineHandle>(given);
    const auto found = m_slots.constFind(handle.slot);
    if (found == m_slots.cend())
        return std::unexpected(refusal(JavaScriptError::Kind::Conversion, QStringLiteral("The kept value is gone.")));
    return h.number(*found);
}

// Works on a raw heap pointer, so it has to run while the heap scope opened by call() is still
// alive; the result it returns is built before that scope closes.
std::expected<AutomergeEngineResult, JavaScriptError>
WasmAutomergeEngine::answered(WasmPackage::Result<WasmValue*> value, AutomergeEngineAnswer answer)
{
    if (!value)
        return std::unexpected(exception(value.error()));
    switch (answer) {
    case AutomergeEngineAnswer::Nothing:
        // The value is dropped unread, so a result that JSON could not hold is no error here.
        return AutomergeEngineResult(JSONValue());
    case AutomergeEngineAnswer::Bytes:
        if (*value && (*value)->kind() == WasmValue::Kind::Bytes)
            return AutomergeEngineResult((*value)->bytes());
        return std::unexpected(refusal(JavaScriptError::Kind::Conversion, QStringLiteral("The answer is not bytes.")));
    case AutomergeEngineAnswer::Handle:
        // Each answer of this sort takes a new slot, which the caller has to give back through
        // release().
        if (*value && (*value)->kind() == WasmValue::Kind::Number) // a document the package made (fork)
            return AutomergeEngineResult(keep(u32((*value)->number())));
        return std::unexpected(
            refusal(JavaScriptError::Kind::Conversion, QStringLiteral("The answer is not a document.")));
    case AutomergeEngineAnswer::Json: {
        QString where;
        std::optional<JSONValue> json = toJson(*value, &where);
        if (!json)
            return std::unexpected(refusal(JavaScriptError::Kind::Conversion,
                                           QStringLiteral("The answer holds %1, which JSON cannot.").arg(where)));
        return AutomergeEngineResult(std::move(*json));
    }
    }
    return AutomergeEngineResult(JSONValue());
}

std::expected<AutomergeEngineResult, JavaScriptError>
WasmAutomergeEngine::call(const AutomergeEngineHandle* target, const QString& path,
                          const AutomergeEngineArguments& arguments, AutomergeEngineAnswer answer)
{
    if (!isOwnerThread())
        return std::unexpected(refusal(JavaScriptError::Kind::WrongThread,
                                       QStringLiteral("The Automerge engine belongs to another thread.")));
    // Opened before the first argument is converted and held until return, so it spans the
    // arguments, the call and the conversion of the result.
    WasmHeap::Scope scope(m_package->heap());
    std::vector<WasmValue*> values;
    values.reserve(std::size_t(arguments.size()));
    for (const AutomergeEngineArgument& given : arguments) {
        auto converted = argument(given);
        // The first argument that fails ends the call before the package has run anything.
        if (!converted)
            return std::unexpected(converted.error());
        values.push_back(*converted);
    }
    if (target) {
        const auto found = m_slots.constFind(target->slot);
        if (found == m_slots.cend())
            return std::unexpected(
                refusal(JavaScriptError::Kind::NotCallable, QStringLiteral("The kept value is gone.")));
        // With a target, the path goes to the package whole, as the method's name; the prefixes
        // tested below apply only to calls without one.
        return answered(m_package->call(*found, path, values), answer);
    }
    // Tested ahead of the "QwAutomerge." prefix, which this path does not have. Missing, null or
    // non-string arguments become empty strings, so the one check below refuses them all.
    if (path == u"QwEngine.armFault") {
        const QString method = values.size() > 0 && values[0] && values[0]->kind() == WasmValue::Kind::String
            ? values[0]->string()
            : QString();
        const QString kind = values.size() > 1 && values[1] && values[1]->kind() == WasmValue::Kind::String
            ? values[1]->string()
            : QString();
        if (method.isEmpty() || (kind != u"trap" && kind != u"panic" && kind != u"refusal"))
            return std::unexpected(refusal(JavaScriptError::Kind::Conversion,
                                           QStringLiteral("A fault is armed as [method, trap|panic|refusal].")));
        m_package->arm(method,
                       kind == u"trap"        ? WasmPackage::Fault::Trap
                           : kind == u"panic" ? WasmPackage::Fault::Panic
                                              : WasmPackage::Fault::Refusal);
        return AutomergeEngineResult(JSONValue());
    }
    if (!path.startsWith(u"QwAutomerge."))
        return std::unexpected(
            refusal(JavaScriptError::Kind::NotCallable, path + QStringLiteral(" is not a function")));
    // The prefix "QwAutomerge." is 12 characters long, so "QwAutomerge.load" leaves "load".
    const QString name = path.mid(12);
    if (name == u"install") {
        // The module is compiled in; the package's bytes must be the ones it was compiled from.
        const QByteArray* bytes = arguments.isEmpty() ? nullptr : std::get_if<QByteArray>(&arguments[0]);
        if (!bytes || !isCompiledModule(*bytes)) {
            JavaScriptError error(
                JavaScriptError::Kind::Exception,
                QStringLiteral("The Automerge package's WebAssembly is not the one this build runs."));
            error.name = QStringLiteral("Error");
            return std::unexpected(error);
        }
        return AutomergeEngineResult(JSONValue());
    }
    if (name == u"create" || name == u"load") {
        const bool loading = name == u"load";
        // load takes the data first and the actor second, create takes the actor alone. With one
        // argument, load therefore has no actor, while create uses that argument as its actor.
        WasmValue* actor = values.size() > (loading ? 1u : 0u) ? values[loading ? 1 : 0] : nullptr;
        // An undefined actor counts as one not given; JSON null is already a null pointer by now.
        if (actor && actor->kind() == WasmValue::Kind::Undefined)
            actor = nullptr;
        auto document = loading ? WasmGlue::load(*m_package, values.empty() ? WasmHeap::undefined() : values[0], actor)
                                : WasmGlue::create(*m_package, actor);
        if (!document)
            return std::unexpected(exception(document.error()));
        return AutomergeEngineResult(keep(*document));
    }
    // The glue's functions take the document first.
    if (values.empty() || arguments.isEmpty() || !std::holds_alternative<AutomergeEngineHandle>(arguments[0]))
        return std::unexpected(refusal(JavaScriptError::Kind::NotCallable, path + QStringLiteral(" needs a document")));
    // The check above proves that the first argument was a handle, so argument() made this value a
    // non-null number. A double holds every u32 exactly, so the document comes back unchanged.
    const u32 document = u32(values[0]->number());
    const std::vector<WasmValue*> rest(values.begin() + 1, values.end());
    if (answer == AutomergeEngineAnswer::Json) {
        // Two layers: an empty optional sends the same name on to WasmGlue::call below, so it must
        // mean that nothing was run; an error inside it is a thrown exception and ends the call.
        if (auto direct = WasmGlue::callForJson(*m_package, name, document, rest)) {
            if (!*direct)
                return std::unexpected(exception(direct->error()));
            return AutomergeEngineResult(std::move(**direct));
        }
    }
    if (answer == AutomergeEngineAnswer::Bytes) {
        if (auto direct = WasmGlue::callForBytes(*m_package, name, document, rest)) {
            if (!*direct)
                return std::unexpected(exception(direct->error()));
            return AutomergeEngineResult(std::move(**direct));
        }
    }
    std::optional<WasmPackage::Result<WasmValue*>> done = WasmGlue::call(*m_package, name, document, rest);
    // Empty means the glue has no function of this name. An exception thrown by one that exists is
    // inside the result, and answered() reports it.
    if (!done)
        return std::unexpected(
            refusal(JavaScriptError::Kind::NotCallable, path + QStringLiteral(" is not a function")));
    return answered(std::move(*done), answer);
}

// An unknown or already released handle is ignored, so a second release does nothing.
void WasmAutomergeEngine::release(AutomergeEngineHandle handle)
{
    const auto found = m_slots.constFind(handle.slot);
    if (found == m_slots.cend())
        return;
    {
        WasmHeap::Scope scope(m_package->heap());
        m_package->free(*found);
    }
    // Erased last, because the document passed to free() is read through this iterator. From here
    // on, calls with the handle are told that the kept value is gone.
    m_slots.erase(found);
}
