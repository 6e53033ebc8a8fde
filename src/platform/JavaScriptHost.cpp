#include "platform/JavaScriptHost.h"

#include "platform/JavaScriptConversion.h"
#include "platform/JavaScriptWebGlobals.h"
#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QStringList>

#include <jsc/jsc.h>

#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace {

// Engine options are process-wide and settle when the first context is made. An option set here would
// override its JSC_* environment variable, so one the environment names is left to it. The optimizing
// WebAssembly compiler inlines calls into a packaged library's already large functions: for the Automerge
// module that costs about four times the CPU of running it and, on a busy machine, halves its speed while
// the compiler threads run. Without inlining the optimizing tier compiles in a fraction of that and still
// runs faster than the baseline.
void configureEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsSet("JSC_useOMGInlining") && !jsc_options_set_boolean("useOMGInlining", FALSE))
            qCWarning(lcPlatform) << "The JavaScript engine refused the WebAssembly compiler setting";
    });
}

// A heap's full-collection timer, on whatever thread owns the heap, consults the engine's memory-pressure
// handler, whose first making reaches for the main thread's run loop; nothing of the engine's public
// interface makes that loop, so the first such timer crashed the process. Made here, on the main thread, as
// the application starts. Looked up by name: the call is the engine's own, outside its public interface.
void makeEngineMainRunLoop()
{
    using Initialize = void (*)();
    if (const auto initialize = reinterpret_cast<Initialize>(dlsym(RTLD_DEFAULT, "_ZN3WTF20initializeMainThreadEv")))
        initialize();
    else
        qCWarning(lcPlatform) << "The JavaScript engine offers no main run loop; its timers may fail";
}
Q_COREAPP_STARTUP_FUNCTION(makeEngineMainRunLoop)

JavaScriptError notCallable(const QString& what)
{
    return {JavaScriptError::Kind::NotCallable, QStringLiteral("%1 is not a function.").arg(what)};
}

} // namespace

std::expected<std::unique_ptr<JavaScriptHost>, JavaScriptError> JavaScriptHost::create(const QString& name)
{
    configureEngine();
    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    if (!context)
        return std::unexpected(
            JavaScriptError{JavaScriptError::Kind::NoContext, QStringLiteral("No JavaScript context could be made.")});
    std::unique_ptr<JavaScriptHost> host(new JavaScriptHost(context, name));
    if (auto installed = installJavaScriptWebGlobals(context); !installed) {
        qCCritical(lcPlatform).noquote() << installed.error().message;
        return std::unexpected(installed.error());
    }
    return host;
}

JavaScriptHost::JavaScriptHost(OpaqueJSContext* context, const QString& name)
    : m_context(context)
    , m_name(name)
    , m_owner(std::this_thread::get_id())
    , m_conversion(std::make_unique<JavaScriptConversion>(context))
{
    if (!name.isEmpty())
        JSGlobalContextSetName(m_context, JavaScriptString(name).get());
}

JavaScriptHost::~JavaScriptHost()
{
    if (!isOwnerThread())
        qCCritical(lcPlatform) << "JavaScript host" << m_name << "destroyed on a thread that does not own it";
    m_conversion.reset();
    // Kept values still hold the context; it goes when the last of them does.
    JSGlobalContextRelease(m_context);
}

std::expected<void, JavaScriptError> JavaScriptHost::checkUse(const JavaScriptValue* value) const
{
    if (!isOwnerThread()) {
        qCCritical(lcPlatform) << "JavaScript host" << m_name << "used from a thread that does not own it; refused";
        return std::unexpected(JavaScriptError{JavaScriptError::Kind::WrongThread,
                                               QStringLiteral("The JavaScript host was used from a thread that "
                                                              "does not own it.")});
    }
    // Values of another context live in another engine instance; mixing them corrupts both.
    if (value && !value->isEmpty() && value->context() != m_context)
        return std::unexpected(JavaScriptError{JavaScriptError::Kind::Conversion,
                                               QStringLiteral("The value belongs to another JavaScript host.")});
    return {};
}

std::expected<const OpaqueJSValue*, JavaScriptError> JavaScriptHost::evaluateScript(const QString& source,
                                                                                    const QString& sourceName)
{
    if (auto usable = checkUse(); !usable)
        return std::unexpected(usable.error());
    const JavaScriptString script(source);
    std::optional<JavaScriptString> url;
    if (!sourceName.isEmpty())
        url.emplace(sourceName);
    JSValueRef exception = nullptr;
    JSValueRef value = JSEvaluateScript(m_context, script.get(), nullptr, url ? url->get() : nullptr, 1, &exception);
    if (exception)
        return std::unexpected(m_conversion->errorFromException(exception));
    return value;
}

std::expected<const OpaqueJSValue*, JavaScriptError>
JavaScriptHost::callFunction(const JavaScriptValue* target, const QString& path, const JavaScriptArguments& arguments)
{
    if (auto usable = checkUse(target); !usable)
        return std::unexpected(usable.error());
    QString what = path;
    if (target)
        what = path.isEmpty() ? QStringLiteral("The value") : QStringLiteral("value.") + path;
    else if (path.isEmpty())
        what = QStringLiteral("The global object");

    // Walk the path; `this` is the object holding the last step.
    JSObjectRef thisObject = nullptr;
    JSValueRef function = target ? target->value() : JSContextGetGlobalObject(m_context);
    if (!function)
        return std::unexpected(notCallable(what));
    if (!path.isEmpty()) {
        for (const QString& step : path.split(u'.')) {
            if (step.isEmpty() || !JSValueIsObject(m_context, function))
                return std::unexpected(notCallable(what));
            thisObject = JSValueToObject(m_context, function, nullptr);
            JSValueRef exception = nullptr;
            function = JSObjectGetProperty(m_context, thisObject, JavaScriptString(step).get(), &exception);
            if (exception)
                return std::unexpected(m_conversion->errorFromException(exception));
        }
    }
    if (!JSValueIsObject(m_context, function)
        || !JSObjectIsFunction(m_context, JSValueToObject(m_context, function, nullptr)))
        return std::unexpected(notCallable(what));

    // Arguments made here stay protected until the call returns: the collector does not scan lists.
    QList<JavaScriptValue> made;
    QList<JSValueRef> values;
    made.reserve(arguments.size());
    values.reserve(arguments.size());
    for (const JavaScriptArgument& argument : arguments) {
        if (const auto* kept = std::get_if<JavaScriptValue>(&argument)) {
            if (auto usable = checkUse(kept); !usable)
                return std::unexpected(usable.error());
            values.append(kept->isEmpty() ? JSValueMakeUndefined(m_context) : kept->value());
            continue;
        }
        const auto* json = std::get_if<JSONValue>(&argument);
        made.append(JavaScriptValue(
            m_context, json ? m_conversion->fromJSON(*json) : m_conversion->fromBytes(std::get<QByteArray>(argument))));
        values.append(made.last().value());
    }

    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(m_context, JSValueToObject(m_context, function, nullptr), thisObject,
                                               size_t(values.size()), values.constData(), &exception);
    if (exception)
        return std::unexpected(m_conversion->errorFromException(exception));
    return result;
}

template<JavaScriptResult Result>
std::expected<Result, JavaScriptError> JavaScriptHost::read(std::expected<const OpaqueJSValue*, JavaScriptError> value)
{
    if (!value)
        return std::unexpected(std::move(value.error()));
    if constexpr (std::same_as<Result, JavaScriptValue>)
        return JavaScriptValue(m_context, *value);
    else if constexpr (std::same_as<Result, JSONValue>)
        return m_conversion->toJSON(*value);
    else
        return m_conversion->toBytes(*value);
}

template<JavaScriptResult Result>
std::expected<Result, JavaScriptError> JavaScriptHost::evaluate(const QString& source, const QString& sourceName)
{
    return read<Result>(evaluateScript(source, sourceName));
}

template<JavaScriptResult Result>
std::expected<Result, JavaScriptError> JavaScriptHost::call(const QString& path, const JavaScriptArguments& arguments)
{
    return read<Result>(callFunction(nullptr, path, arguments));
}

template<JavaScriptResult Result>
std::expected<Result, JavaScriptError> JavaScriptHost::call(const JavaScriptValue& target, const QString& path,
                                                            const JavaScriptArguments& arguments)
{
    return read<Result>(callFunction(&target, path, arguments));
}

template<JavaScriptResult Result>
std::expected<Result, JavaScriptError> JavaScriptHost::convert(const JavaScriptValue& value)
{
    if (auto usable = checkUse(&value); !usable)
        return std::unexpected(usable.error());
    return read<Result>(value.isEmpty() ? JSValueMakeUndefined(m_context) : value.value());
}

#define QW_JAVASCRIPT_RESULT(Result)                                                                                   \
    template std::expected<Result, JavaScriptError> JavaScriptHost::evaluate<Result>(const QString&, const QString&);  \
    template std::expected<Result, JavaScriptError> JavaScriptHost::call<Result>(const QString&,                       \
                                                                                 const JavaScriptArguments&);          \
    template std::expected<Result, JavaScriptError> JavaScriptHost::call<Result>(                                      \
        const JavaScriptValue&, const QString&, const JavaScriptArguments&);                                           \
    template std::expected<Result, JavaScriptError> JavaScriptHost::convert<Result>(const JavaScriptValue&);

QW_JAVASCRIPT_RESULT(JSONValue)
QW_JAVASCRIPT_RESULT(QByteArray)
QW_JAVASCRIPT_RESULT(JavaScriptValue)
#undef QW_JAVASCRIPT_RESULT
