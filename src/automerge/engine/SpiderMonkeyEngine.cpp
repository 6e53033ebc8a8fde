// The Automerge package's engine: SpiderMonkey (libmozjs-102), whose WebAssembly tiers run wasm-bindgen
// output correctly and at the speed of the package's own reference runtime. Built as a module of its own
// (AutomergeEngineModule loads it on first use), so nothing of it is mapped until a shared script opens.
//
// One JSContext per thread, made by the first engine of that thread and kept while any engine of the
// thread lives; every engine is a global of its own in that context, so hosts of one thread share
// nothing but the collector. The few web globals the package's glue calls (TextEncoder, TextDecoder,
// crypto.getRandomValues, console) are native here: the text coding at the boundary is where a call's
// time goes.

#include "automerge/AutomergeEngine.h"
#include "automerge/engine/EngineCodeCache.h"
#include "automerge/engine/WasmAutomergeEngine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QScopeGuard>
#include <QLoggingCategory>
#include <QString>
#include <QVarLengthArray>

#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/BuildId.h>
#include <js/CharacterEncoding.h>
#include <js/CompilationAndEvaluation.h>
#include <js/ContextOptions.h>
#include <js/Conversions.h>
#include <js/Exception.h>
#include <js/experimental/TypedData.h>
#include <js/Initialization.h>
#include <js/Promise.h>
#include <js/SourceText.h>
#include <js/StreamConsumer.h>
#include <js/Warnings.h>
#include <js/WasmModule.h>

#include <elf.h>
#include <link.h>
#include <sys/random.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

Q_LOGGING_CATEGORY(lcAutomergeEngine, "qw.automerge.engine")

namespace {

// Deep enough for any document, shallow enough that a cyclic value fails long before the stack does.
constexpr int maximumDepth = 512;
// Browsers refuse larger requests for random values.
constexpr size_t maximumRandomBytes = 65536;
// Typed arrays this small may hold their bytes inside the object, where a collection can move them.
constexpr size_t movableBytes = 512;

// Calls into the engine running now, on any thread, and whether the engine was shut down.
std::atomic<int> runningCalls{0};
std::atomic<bool> engineShutDown{false};

// The engine's own static objects are destroyed as the process exits, and its helper threads (compilers of
// the WebAssembly tiers, the collector's) must be stopped before: one of their locks destroyed while they
// wait on it is answered by a crash. Registered after the library's statics were made, so it runs before
// they go. Threads that still hold a context (a thread kept for later use, ending only after main) let go
// of nothing after this: what they hold goes with the process.
void shutDownEngine(int status, void*)
{
    engineShutDown = true;
    if (runningCalls.load() == 0) {
        JS_ShutDown();
        return;
    }
    // Another thread runs script at this moment: its engine cannot be stopped under it, and the library's
    // statics cannot be destroyed while it runs. The process ends here with its status.
    std::fflush(nullptr);
    std::_Exit(status);
}

bool buildId(JS::BuildIdCharVector* id);

bool initializeEngine(QString* error)
{
    static std::once_flag once;
    static bool initialized = false;
    std::call_once(once, [] {
        initialized = JS_Init();
        if (initialized) {
            JS::SetProcessBuildIdOp(buildId);
            on_exit(shutDownEngine, nullptr);
        }
    });
    if (!initialized && error)
        *error = QStringLiteral("The JavaScript engine could not be initialized.");
    return initialized;
}

// The stack the engine may use on this thread: what the thread has, less room for the frames below
// and above the engine's.
size_t stackQuota()
{
    size_t size = 1 << 20;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        size_t found = 0;
        if (pthread_attr_getstacksize(&attributes, &found) == 0 && found > 0)
            size = found;
        pthread_attr_destroy(&attributes);
    }
    const size_t margin = std::max<size_t>(size / 4, 128 * 1024);
    return size > margin ? std::min<size_t>(size - margin, 64u << 20) : size / 2;
}

// The engine's own self-hosted code as the first context parsed it: later contexts, on any thread, decode
// it instead of parsing it again (most of the cost of a thread's first engine). Kept until the process
// ends, as the engine requires.
struct SelfHostedCode {
    std::mutex mutex;
    std::vector<uint8_t> bytes;
    bool ready = false;
};

SelfHostedCode& selfHostedCode()
{
    static SelfHostedCode* kept = new SelfHostedCode;
    return *kept;
}

bool keepSelfHostedCode(JSContext*, JS::SelfHostedCache cache)
{
    SelfHostedCode& code = selfHostedCode();
    const std::lock_guard lock(code.mutex);
    if (!code.ready) {
        code.bytes.assign(cache.begin(), cache.end());
        code.ready = true;
    }
    return true;
}

// The GNU build id of the engine library mapped in this process, in hexadecimal; empty when it has none.
QByteArray libraryBuildId()
{
    QByteArray found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libmozjs-"))
                return 0;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type != PT_NOTE)
                    continue;
                const char* at = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
                const char* end = at + header.p_memsz;
                while (at + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
                    const char* name = at + sizeof(ElfW(Nhdr));
                    const char* description = name + ((note->n_namesz + 3) & ~3u);
                    const char* next = description + ((note->n_descsz + 3) & ~3u);
                    if (next > end)
                        break;
                    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                        *static_cast<QByteArray*>(data) = QByteArray(description, int(note->n_descsz)).toHex();
                        return 1;
                    }
                    at = next;
                }
            }
            return 0;
        },
        &found);
    return found;
}

// What the engine stamps its encoded code with (its own self-hosted code, the optimizing tier's modules,
// to which it adds the processor's features): the library's version and, when it has one, the build id
// of the very library, without which no code is kept between runs.
const QByteArray& processBuildId()
{
    // Never destroyed: the engine may ask for it on a compiler thread while the process exits.
    static const QByteArray* id = [] {
        auto* text = new QByteArray("quirewell-automerge-mozjs-" QT_STRINGIFY(MOZJS_MAJOR_VERSION) "." QT_STRINGIFY(
            MOZJS_MINOR_VERSION));
        if (const QByteArray build = libraryBuildId(); !build.isEmpty())
            *text += '-' + build;
        return text;
    }();
    return *id;
}

bool buildId(JS::BuildIdCharVector* id)
{
    const QByteArray& text = processBuildId();
    return id->append(text.constData(), size_t(text.size()));
}

// The key of code kept between runs; empty when nothing may be kept (no folder, or no build id that
// tells one build of the library from another).
QByteArray keptCodeKey(QByteArrayView source = {})
{
    if (EngineCodeCache::folder().isEmpty() || libraryBuildId().isEmpty())
        return {};
    QByteArray key = processBuildId();
    // The source's size and a fast hash of it tell one module from another (a cryptographic digest of
    // 3 MB would cost more than the compile it spares).
    if (!source.isEmpty())
        key += '/' + QByteArray::number(source.size()) + '-' + QByteArray::number(EngineCodeCache::hashOf(source), 16);
    return key;
}

// The kept files' names; literals, so nothing is destroyed under a compiler thread that keeps code late.
QString selfHostedName()
{
    return QStringLiteral("self-hosted");
}

QString moduleName()
{
    return QStringLiteral("automerge-module");
}

bool keepSelfHostedCodeForLaterRuns(JSContext* cx, JS::SelfHostedCache cache)
{
    if (const QByteArray key = keptCodeKey(); !key.isEmpty())
        EngineCodeCache::write(selfHostedName(), key, QByteArrayView(cache.data(), qsizetype(cache.size())));
    return keepSelfHostedCode(cx, cache);
}

// A context's self-hosted code: what an earlier context of the process parsed, else what an earlier run
// kept, else parsed now (and kept for later contexts and runs). False when the engine refused what was
// kept: that context is of no use, and the caller makes another, which parses.
bool initSelfHostedCode(JSContext* cx)
{
    SelfHostedCode& code = selfHostedCode();
    {
        const std::lock_guard lock(code.mutex);
        if (code.ready)
            return JS::InitSelfHostedCode(cx, JS::SelfHostedCache(code.bytes.data(), code.bytes.size()));
    }
    if (const QByteArray key = keptCodeKey(); !key.isEmpty()) {
        if (const auto kept = EngineCodeCache::read(selfHostedName(), key)) {
            const std::lock_guard lock(code.mutex);
            if (!code.ready) {
                const QByteArrayView payload = kept->payload;
                code.bytes.assign(payload.cbegin(), payload.cend());
                code.ready = true;
            }
            if (JS::InitSelfHostedCode(cx, JS::SelfHostedCache(code.bytes.data(), code.bytes.size())))
                return true;
            code.ready = false;
            EngineCodeCache::remove(selfHostedName());
            return false;
        }
    }
    return JS::InitSelfHostedCode(cx, nullptr, keepSelfHostedCodeForLaterRuns);
}

bool consumeModuleStream(JSContext* cx, JS::HandleObject source, JS::MimeType type, JS::StreamConsumer* consumer);
void reportModuleStreamError(JSContext* cx, size_t code);

// The calling thread's context, shared by its engines.
class ThreadContext {
public:
    static std::shared_ptr<ThreadContext> forThisThread(QString* error)
    {
        thread_local std::weak_ptr<ThreadContext> current;
        if (auto existing = current.lock())
            return existing;
        if (!initializeEngine(error))
            return nullptr;
        JSContext* cx = newContext();
        if (!cx) {
            *error = QStringLiteral("No JavaScript context could be made.");
            return nullptr;
        }
        if (!initSelfHostedCode(cx)) {
            // Kept code the engine refused is gone now: a new context parses the engine's own code.
            JS_DestroyContext(cx);
            cx = newContext();
            if (cx && !initSelfHostedCode(cx)) {
                JS_DestroyContext(cx);
                cx = nullptr;
            }
        }
        if (!cx) {
            *error = QStringLiteral("The JavaScript engine's own code could not be set up.");
            return nullptr;
        }
        // Streamed compiles are how the optimizing tier's code is kept and read back (compileModule).
        JS::InitConsumeStreamCallback(cx, consumeModuleStream, reportModuleStreamError);
        auto made = std::shared_ptr<ThreadContext>(new ThreadContext(cx));
        current = made;
        return made;
    }

    ~ThreadContext()
    {
        if (!engineShutDown)
            JS_DestroyContext(m_cx);
    }
    JSContext* cx() const { return m_cx; }

private:
    static JSContext* newContext()
    {
        JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
        if (!cx)
            return nullptr;
        JS_SetNativeStackQuota(cx, stackQuota());
        // No cap of the engine's own on its heap (32 MiB unless told): the documents' size is the writer's.
        JS_SetGCParameter(cx, JSGC_MAX_BYTES, 0xffffffff);
        JS::ContextOptionsRef(cx).setWasm(true).setWasmBaseline(true).setWasmIon(true).setWasmExceptions(true);
        if (!js::UseInternalJobQueues(cx)) {
            JS_DestroyContext(cx);
            return nullptr;
        }
        return cx;
    }

    explicit ThreadContext(JSContext* cx) : m_cx(cx) {}
    JSContext* m_cx;
};

const JSClass globalClass = {"QuirewellAutomerge", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                             nullptr};

QString stringOf(JSContext* cx, JSString* string)
{
    if (!string)
        return {};
    const size_t length = JS_GetStringLength(string);
    QString text(qsizetype(length), Qt::Uninitialized);
    if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(reinterpret_cast<char16_t*>(text.data()), length), string))
        return {};
    return text;
}

JSString* newString(JSContext* cx, const QString& text)
{
    return JS_NewUCStringCopyN(cx, reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

QString memberSegment(const QString& key)
{
    bool identifier = !key.isEmpty() && !key.front().isDigit();
    for (QChar c : key)
        identifier = identifier && (c.isLetterOrNumber() || c == u'_' || c == u'$');
    return identifier ? QStringLiteral(".") + key : QStringLiteral("[\"%1\"]").arg(key);
}

// Where a conversion is, from the top of the value; spelled out only for an error.
struct Walk {
    // A member's key, or an element's index.
    struct Step {
        QString key;
        uint32_t index = 0;
        bool isElement = false;
    };
    QVarLengthArray<Step, 32> path;
    JavaScriptError error(const QString& what) const
    {
        QString where = QStringLiteral("value");
        for (const Step& step : path)
            where += step.isElement ? QStringLiteral("[%1]").arg(step.index) : memberSegment(step.key);
        return {JavaScriptError::Kind::Conversion, QStringLiteral("The %1 %2.").arg(where, what)};
    }
};

// The bytes of a typed array (its own range) or an ArrayBuffer; valid until the engine next allocates.
bool bytesOf(JSObject* object, uint8_t** data, size_t* length)
{
    bool shared = false;
    if (JS_IsArrayBufferViewObject(object)) {
        js::GetArrayBufferViewLengthAndData(object, length, &shared, data);
        return true;
    }
    if (JS::IsArrayBufferObject(object)) {
        JS::GetArrayBufferLengthAndData(object, length, &shared, data);
        return true;
    }
    return false;
}

// ---- the native half of the web globals -------------------------------------------------------------

bool encodeUtf8Native(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedString string(cx, JS::ToString(cx, args.get(0)));
    if (!string)
        return false;
    JSLinearString* linear = JS_EnsureLinearString(cx, string);
    if (!linear)
        return false;
    const size_t length = JS::GetDeflatedUTF8StringLength(linear);
    JS::RootedObject array(cx, JS_NewUint8Array(cx, length));
    if (!array)
        return false;
    if (length > 0) {
        JS::AutoCheckCannotGC noGC;
        bool shared = false;
        uint8_t* data = JS_GetUint8ArrayData(array, &shared, noGC);
        (void)JS_EncodeStringToUTF8BufferPartial(cx, string, mozilla::Span<char>(reinterpret_cast<char*>(data), length));
    }
    args.rval().setObject(*array);
    return true;
}

// encodeInto(string, Uint8Array): { read, written }, UTF-16 units read and bytes written.
bool encodeUtf8IntoNative(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedString string(cx, JS::ToString(cx, args.get(0)));
    if (!string)
        return false;
    if (!args.get(1).isObject() || !JS_IsUint8Array(&args.get(1).toObject())) {
        JS_ReportErrorASCII(cx, "TextEncoder.encodeInto needs a Uint8Array to write into");
        return false;
    }
    // Made linear first: the encoding then allocates nothing, so the destination's bytes stay put.
    if (!JS_EnsureLinearString(cx, string))
        return false;
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result)
        return false;
    size_t read = 0;
    size_t written = 0;
    {
        JS::AutoCheckCannotGC noGC;
        bool shared = false;
        uint8_t* data = nullptr;
        size_t length = 0;
        js::GetArrayBufferViewLengthAndData(&args.get(1).toObject(), &length, &shared, &data);
        if (auto done = JS_EncodeStringToUTF8BufferPartial(cx, string,
                                                           mozilla::Span<char>(reinterpret_cast<char*>(data), length)))
        {
            read = mozilla::Get<0>(*done);
            written = mozilla::Get<1>(*done);
        }
    }
    JS::RootedValue readValue(cx, JS::NumberValue(double(read)));
    JS::RootedValue writtenValue(cx, JS::NumberValue(double(written)));
    if (!JS_DefineProperty(cx, result, "read", readValue, JSPROP_ENUMERATE)
        || !JS_DefineProperty(cx, result, "written", writtenValue, JSPROP_ENUMERATE))
        return false;
    args.rval().setObject(*result);
    return true;
}

// decode(view, fatal, ignoreBOM): the text, null when fatal and the bytes are not UTF-8, undefined when
// the input is no binary data.
bool decodeUtf8Native(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    uint8_t* data = nullptr;
    size_t length = 0;
    if (!args.get(0).isObject() || !bytesOf(&args.get(0).toObject(), &data, &length)) {
        args.rval().setUndefined();
        return true;
    }
    const bool fatal = JS::ToBoolean(args.get(1));
    const bool ignoreBOM = JS::ToBoolean(args.get(2));
    if (!ignoreBOM && length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        length -= 3;
    }
    // Bytes that a collection could move are copied before the engine allocates the string.
    char copy[movableBytes];
    const char* bytes = reinterpret_cast<const char*>(data);
    if (length <= movableBytes) {
        std::memcpy(copy, data, length);
        bytes = copy;
    }
    JSString* text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(bytes, length));
    if (!text) {
        if (!JS_IsExceptionPending(cx))
            return false; // out of memory
        JS_ClearPendingException(cx);
        if (fatal) {
            args.rval().setNull();
            return true;
        }
        text = newString(cx, QString::fromUtf8(bytes, qsizetype(length)));
        if (!text)
            return false;
    }
    args.rval().setString(text);
    return true;
}

// decodeMemory(buffer, offset, length): the UTF-8 text at that place of an ArrayBuffer (the module's
// memory), read where it lies: the glue would otherwise make a view of the bytes for every string the
// module hands out. Invalid UTF-8 throws, as the glue's fatal decoder does. The bytes of a module's
// memory never move while no WebAssembly runs, collection or not.
bool decodeMemoryNative(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!args.get(0).isObject() || !JS::IsArrayBufferObject(&args.get(0).toObject()) || !args.get(1).isNumber()
        || !args.get(2).isNumber()) {
        JS_ReportErrorASCII(cx, "decodeMemory needs an ArrayBuffer, an offset and a length");
        return false;
    }
    const double offset = args.get(1).toNumber();
    const double count = args.get(2).toNumber();
    uint8_t* data = nullptr;
    size_t length = 0;
    bool shared = false;
    JS::GetArrayBufferLengthAndData(&args.get(0).toObject(), &length, &shared, &data);
    if (!(offset >= 0) || !(count >= 0) || offset != double(size_t(offset)) || count != double(size_t(count))
        || size_t(offset) > length || size_t(count) > length - size_t(offset)) {
        JS_ReportErrorASCII(cx, "decodeMemory was asked for bytes outside the buffer");
        return false;
    }
    JSString* text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(reinterpret_cast<const char*>(data) + size_t(offset), size_t(count)));
    if (!text)
        return false;
    args.rval().setString(text);
    return true;
}

// randomFill(integer typed array): '' when filled, else why not.
bool randomFillNative(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto status = [&](const char* text) {
        JSString* string = JS_NewStringCopyZ(cx, text);
        if (!string)
            return false;
        args.rval().setString(string);
        return true;
    };
    if (!args.get(0).isObject() || !JS_IsArrayBufferViewObject(&args.get(0).toObject()))
        return status("not a view");
    JSObject* view = &args.get(0).toObject();
    switch (JS_GetArrayBufferViewType(view)) {
    case js::Scalar::Int8:
    case js::Scalar::Uint8:
    case js::Scalar::Uint8Clamped:
    case js::Scalar::Int16:
    case js::Scalar::Uint16:
    case js::Scalar::Int32:
    case js::Scalar::Uint32:
    case js::Scalar::BigInt64:
    case js::Scalar::BigUint64:
        break;
    default:
        return status("not integers");
    }
    uint8_t* data = nullptr;
    size_t length = 0;
    bool shared = false;
    js::GetArrayBufferViewLengthAndData(view, &length, &shared, &data);
    if (length > maximumRandomBytes)
        return status("too large");
    size_t filled = 0;
    while (filled < length) {
        const ssize_t got = getrandom(data + filled, length - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return status("failed");
        filled += size_t(got);
    }
    return status("");
}

bool consoleLineNative(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    QStringList parts;
    for (unsigned i = 0; i < args.length(); ++i) {
        JS::RootedString string(cx, JS::ToString(cx, args[i]));
        if (!string) {
            JS_ClearPendingException(cx);
            parts << QStringLiteral("<unprintable>");
            continue;
        }
        parts << stringOf(cx, string);
    }
    qCInfo(lcAutomergeEngine).noquote() << "console:" << parts.join(u' ');
    args.rval().setUndefined();
    return true;
}

// The package's module compiled once for the process: every later host, on any thread, makes its module
// object from the same compiled code (and gets the optimizing tier's code once that is done) instead of
// compiling 3 MB of WebAssembly again.
struct CompiledModule {
    std::mutex mutex;
    QByteArray bytes;
    RefPtr<JS::WasmModule> module;
};

CompiledModule& compiledModule()
{
    static CompiledModule* kept = new CompiledModule; // never destroyed: it outlives every thread's engine
    return *kept;
}

// ---- compiled code kept between runs

// Told when the optimizing tier has compiled the module: its code is kept for later runs.
class KeepOptimizedModule final : public JS::OptimizedEncodingListener {
public:
    explicit KeepOptimizedModule(QByteArray key) : m_key(std::move(key)) {}
    MozExternalRefCountType MOZ_XPCOM_ABI AddRef() override { return ++m_references; }
    MozExternalRefCountType MOZ_XPCOM_ABI Release() override
    {
        const int left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    // On one of the engine's compiler threads, at any time: once the program has begun to end (its
    // application object gone), nothing is written, since what a write uses may already be destroyed.
    void storeOptimizedEncoding(const uint8_t* bytes, size_t length) override
    {
        if (engineShutDown || !QCoreApplication::instance())
            return;
        if (EngineCodeCache::write(moduleName(), m_key, QByteArrayView(bytes, qsizetype(length))))
            qCInfo(lcAutomergeEngine) << "The optimized Automerge module was kept for later runs:" << length << "bytes";
    }

private:
    ~KeepOptimizedModule() override = default;
    std::atomic<int> m_references{0};
    QByteArray m_key;
};

// What the one streamed compile running on this thread reads: kept code, or the module's bytes and who
// keeps the optimized code once it is there.
struct ModuleStream {
    std::optional<QByteArrayView> kept;
    const QByteArray* bytes = nullptr;
    JS::OptimizedEncodingListener* listener = nullptr;
};
thread_local const ModuleStream* currentStream = nullptr;

bool consumeModuleStream(JSContext* cx, JS::HandleObject, JS::MimeType, JS::StreamConsumer* consumer)
{
    const ModuleStream* stream = currentStream;
    if (!stream) {
        JS_ReportErrorASCII(cx, "Modules are compiled from their bytes here.");
        return false;
    }
    if (stream->kept) {
        consumer->consumeOptimizedEncoding(reinterpret_cast<const uint8_t*>(stream->kept->data()),
                                           size_t(stream->kept->size()));
    } else if (consumer->consumeChunk(reinterpret_cast<const uint8_t*>(stream->bytes->constData()),
                                      size_t(stream->bytes->size()))) {
        consumer->streamEnd(stream->listener);
    }
    return true;
}

void reportModuleStreamError(JSContext* cx, size_t code)
{
    JS_ReportErrorASCII(cx, "The module's bytes could not be read (%zu).", code);
}

// A streamed compile of `stream`, waited for here: the engine's jobs and its compiler threads' answers run
// until the promise settles. Null, with nothing pending, when it fails.
JSObject* compileStreamed(JSContext* cx, const ModuleStream& stream)
{
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    JS::RootedValue webAssembly(cx);
    JS::RootedValue promise(cx);
    JS::RootedValueArray<1> arguments(cx);
    JS::RootedObject source(cx, JS_NewPlainObject(cx));
    if (!global || !source || !JS_GetProperty(cx, global, "WebAssembly", &webAssembly) || !webAssembly.isObject()) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    arguments[0].setObject(*source);
    JS::RootedObject namespaceObject(cx, &webAssembly.toObject());
    currentStream = &stream;
    const auto done = qScopeGuard([] { currentStream = nullptr; });
    if (!JS_CallFunctionName(cx, namespaceObject, "compileStreaming", arguments, &promise) || !promise.isObject()
        || !JS::IsPromiseObject(JS::RootedObject(cx, &promise.toObject()))) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    JS::RootedObject settled(cx, &promise.toObject());
    js::RunJobs(cx);
    if (JS::GetPromiseState(settled) != JS::PromiseState::Fulfilled) {
        JS_ClearPendingException(cx);
        if (JS::GetPromiseState(settled) == JS::PromiseState::Rejected)
            JS::SetSettledPromiseIsHandled(cx, settled);
        return nullptr;
    }
    JS::RootedValue module(cx, JS::GetPromiseResult(settled));
    return module.isObject() ? &module.toObject() : nullptr;
}

// The module of these bytes from the optimizing tier's code an earlier run kept, else compiled from the
// bytes with its optimized code kept once it is done; null when nothing may be kept or the streamed
// compile failed, and the bytes are then compiled as before.
JSObject* compileKept(JSContext* cx, const QByteArray& bytes)
{
    const QByteArray key = keptCodeKey(bytes);
    if (key.isEmpty())
        return nullptr;
    if (const auto kept = EngineCodeCache::read(moduleName(), key)) {
        const ModuleStream stream{kept->payload, nullptr, nullptr};
        if (JSObject* module = compileStreamed(cx, stream)) {
            qCInfo(lcAutomergeEngine) << "The Automerge module was read from the code an earlier run kept";
            return module;
        }
        qCInfo(lcAutomergeEngine) << "The engine refused the kept Automerge module; it is compiled again";
        EngineCodeCache::remove(moduleName());
    }
    RefPtr<KeepOptimizedModule> listener(new KeepOptimizedModule(key));
    const ModuleStream stream{std::nullopt, &bytes, listener.get()};
    return compileStreamed(cx, stream);
}

// compileModule(bytes, WebAssembly.Module): a module of these bytes, compiled (from code kept by an
// earlier run, else by the constructor given) only the first time.
bool compileModuleNative(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    uint8_t* data = nullptr;
    size_t length = 0;
    if (!args.get(0).isObject() || !bytesOf(&args.get(0).toObject(), &data, &length)) {
        JS_ReportErrorASCII(cx, "compileModule needs the module's bytes");
        return false;
    }
    CompiledModule& cache = compiledModule();
    {
        const std::lock_guard lock(cache.mutex);
        if (cache.module && size_t(cache.bytes.size()) == length && std::memcmp(cache.bytes.constData(), data, length) == 0) {
            JSObject* made = cache.module->createObject(cx);
            if (!made)
                return false;
            args.rval().setObject(*made);
            return true;
        }
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
    JS::RootedObject made(cx, compileKept(cx, bytes));
    if (!made) {
        JS::RootedValue constructor(cx, args.get(1));
        JS::RootedValueArray<1> constructArguments(cx);
        constructArguments[0].set(args.get(0));
        if (!JS::Construct(cx, constructor, JS::HandleValueArray(constructArguments), &made))
            return false;
    }
    if (JS::IsWasmModuleObject(made)) {
        const std::lock_guard lock(cache.mutex);
        cache.bytes = bytes;
        cache.module = JS::GetWasmModule(made);
    }
    args.rval().setObject(*made);
    return true;
}

// A C++ exception must not unwind through the engine's frames (that ends the process): it fails the call.
template <JSNative native>
bool guarded(JSContext* cx, unsigned argc, JS::Value* vp)
{
    try {
        return native(cx, argc, vp);
    } catch (const std::bad_alloc&) {
        JS_ReportOutOfMemory(cx);
    } catch (const std::exception& thrown) {
        JS_ReportErrorUTF8(cx, "%s", thrown.what());
    } catch (...) {
        JS_ReportErrorASCII(cx, "The host failed.");
    }
    return false;
}

constexpr const char* webGlobals = R"JS((function (native) {
  'use strict';
  const define = (name, value) => Object.defineProperty(globalThis, name,
    { value, writable: true, configurable: true, enumerable: false });

  class TextEncoder {
    get encoding() { return 'utf-8'; }
    encode(input = '') { return native.utf8Encode(input); }
  }
  Object.defineProperty(TextEncoder.prototype, 'encodeInto',
    { value: native.utf8EncodeInto, writable: true, configurable: true, enumerable: true });

  const utf8Labels = ['unicode-1-1-utf-8', 'unicode11utf8', 'unicode20utf8', 'utf-8', 'utf8', 'x-unicode20utf8'];
  class TextDecoder {
    #fatal;
    #ignoreBOM;
    constructor(label = 'utf-8', options = undefined) {
      if (!utf8Labels.includes(String(label).trim().toLowerCase()))
        throw new RangeError(`The encoding "${label}" is not supported`);
      this.#fatal = Boolean(options?.fatal);
      this.#ignoreBOM = Boolean(options?.ignoreBOM);
    }
    get encoding() { return 'utf-8'; }
    get fatal() { return this.#fatal; }
    get ignoreBOM() { return this.#ignoreBOM; }
    decode(input = undefined, options = undefined) {
      if (options?.stream)
        throw new TypeError('TextDecoder does not decode in streaming mode here');
      if (input === undefined)
        return '';
      const text = native.utf8Decode(input, this.#fatal, this.#ignoreBOM);
      if (typeof text === 'string')
        return text;
      if (text === null)
        throw new TypeError('The encoded data was not valid UTF-8');
      throw new TypeError('TextDecoder.decode needs an ArrayBuffer or a view of one');
    }
  }

  const crypto = {
    getRandomValues(array) {
      const status = native.randomFill(array);
      if (status === 'not a view' || status === 'not integers')
        throw new TypeError('crypto.getRandomValues needs an integer typed array');
      if (status === 'too large')
        throw new RangeError('crypto.getRandomValues gives at most 65536 bytes at once');
      if (status !== '')
        throw new Error('No random values could be made.');
      return array;
    },
  };
  const line = native.consoleLine;
  const console = { log: line, info: line, warn: line, error: line, debug: line };

  define('TextEncoder', TextEncoder);
  define('TextDecoder', TextDecoder);
  define('crypto', crypto);
  define('console', console);
  define('QwEngine', Object.freeze({ compileModule: native.compileModule, decodeMemory: native.decodeMemory }));
}))JS";

const JSFunctionSpec nativeFunctions[] = {
    JS_FN("utf8Encode", guarded<encodeUtf8Native>, 1, 0),
    JS_FN("utf8EncodeInto", guarded<encodeUtf8IntoNative>, 2, 0),
    JS_FN("utf8Decode", guarded<decodeUtf8Native>, 3, 0),
    JS_FN("randomFill", guarded<randomFillNative>, 1, 0),
    JS_FN("consoleLine", guarded<consoleLineNative>, 0, 0),
    JS_FN("compileModule", guarded<compileModuleNative>, 2, 0),
    JS_FN("decodeMemory", guarded<decodeMemoryNative>, 3, 0),
    JS_FS_END,
};

// ---- the engine -------------------------------------------------------------------------------------

class SpiderMonkeyEngine final : public AutomergeEngine {
public:
    static SpiderMonkeyEngine* create(QString* error)
    {
        auto context = ThreadContext::forThisThread(error);
        if (!context)
            return nullptr;
        auto engine = std::unique_ptr<SpiderMonkeyEngine>(new SpiderMonkeyEngine(std::move(context)));
        if (!engine->setUp(error))
            return nullptr;
        return engine.release();
    }

    ~SpiderMonkeyEngine() override
    {
        if (!isOwnerThread() || engineShutDown) {
            // Its roots belong to another thread's context, or to an engine already shut down as the
            // process exits: leaving them is all that is safe.
            if (!engineShutDown)
                qCCritical(lcAutomergeEngine) << "An Automerge engine was destroyed on a thread that does not own it";
            (void)new std::shared_ptr<ThreadContext>(std::move(m_context));
            (void)m_global.release();
            (void)m_errorConstructor.release();
            (void)m_slots.release();
            (void)m_paths.release();
            return;
        }
        m_paths.reset();
        m_slots.reset();
        m_errorConstructor.reset();
        m_global.reset();
    }

    bool isOwnerThread() const override { return std::this_thread::get_id() == m_owner; }

    std::expected<AutomergeEngineResult, JavaScriptError> evaluate(const QString& source, const QString& sourceName,
                                                                   AutomergeEngineAnswer answer) override
    {
        return guardedCall([&] { return evaluateScript(source, sourceName, answer); });
    }

    std::expected<AutomergeEngineResult, JavaScriptError> call(const AutomergeEngineHandle* target, const QString& path,
                                                               const AutomergeEngineArguments& arguments,
                                                               AutomergeEngineAnswer answer) override
    {
        return guardedCall([&] { return callFunction(target, path, arguments, answer); });
    }

    void release(AutomergeEngineHandle handle) override
    {
        if (handle.isEmpty() || !isOwnerThread() || engineShutDown)
            return;
        m_slots->erase(handle.slot);
    }

private:
    // A failure of the host's own (memory for a conversion) fails the call, never the process.
    template <typename Work>
    std::expected<AutomergeEngineResult, JavaScriptError> guardedCall(Work&& work)
    {
        ++runningCalls;
        const auto done = qScopeGuard([] { --runningCalls; });
        if (engineShutDown)
            return std::unexpected(JavaScriptError{JavaScriptError::Kind::NoContext,
                                                   QStringLiteral("The JavaScript engine was shut down.")});
        try {
            return work();
        } catch (const std::exception& thrown) {
            if (isOwnerThread())
                JS_ClearPendingException(m_context->cx());
            return std::unexpected(JavaScriptError{JavaScriptError::Kind::Conversion,
                                                   QStringLiteral("The engine's host failed: %1").arg(QString::fromUtf8(thrown.what()))});
        }
    }

    std::expected<AutomergeEngineResult, JavaScriptError> evaluateScript(const QString& source, const QString& sourceName,
                                                                         AutomergeEngineAnswer answer)
    {
        if (auto usable = checkUse(); !usable)
            return std::unexpected(usable.error());
        JSContext* cx = m_context->cx();
        JSAutoRealm realm(cx, *m_global);
        const QByteArray file = sourceName.toUtf8();
        JS::CompileOptions options(cx);
        options.setFileAndLine(file.constData(), 1);
        JS::SourceText<char16_t> text;
        if (!text.init(cx, reinterpret_cast<const char16_t*>(source.utf16()), size_t(source.size()),
                       JS::SourceOwnership::Borrowed))
            return std::unexpected(pendingError());
        JS::RootedValue value(cx);
        if (!JS::Evaluate(cx, options, text, &value))
            return std::unexpected(pendingError());
        return read(value, answer);
    }

    std::expected<AutomergeEngineResult, JavaScriptError> callFunction(const AutomergeEngineHandle* target,
                                                                       const QString& path,
                                                                       const AutomergeEngineArguments& arguments,
                                                                       AutomergeEngineAnswer answer)
    {
        if (auto usable = checkUse(target); !usable)
            return std::unexpected(usable.error());
        JSContext* cx = m_context->cx();
        JSAutoRealm realm(cx, *m_global);
        JS::RootedValue thisValue(cx, JS::UndefinedValue());
        JS::RootedValue function(cx);
        if (target) {
            JS::RootedValue held(cx, slot(*target));
            if (path.isEmpty()) {
                function = held;
            } else {
                if (!held.isObject())
                    return std::unexpected(notCallable(QStringLiteral("value.") + path));
                JS::RootedObject holder(cx, &held.toObject());
                if (!walk(holder, path, &thisValue, &function))
                    return std::unexpected(pendingError());
            }
        } else if (!globalFunction(path, &thisValue, &function)) {
            return std::unexpected(pendingError());
        }
        if (!function.isObject() || !JS_ObjectIsFunction(&function.toObject()))
            return std::unexpected(notCallable(target ? (path.isEmpty() ? QStringLiteral("The value")
                                                                        : QStringLiteral("value.") + path)
                                                      : path));

        JS::RootedValueVector values(cx);
        if (!values.reserve(size_t(arguments.size())))
            return std::unexpected(pendingError());
        JS::RootedValue value(cx);
        for (const AutomergeEngineArgument& argument : arguments) {
            if (const auto* kept = std::get_if<AutomergeEngineHandle>(&argument)) {
                if (auto usable = checkUse(kept); !usable)
                    return std::unexpected(usable.error());
                value = slot(*kept);
            } else if (const auto* json = std::get_if<JSONValue>(&argument)) {
                if (!fromJSON(*json, &value, 0))
                    return std::unexpected(pendingError());
            } else if (!fromBytes(std::get<QByteArray>(argument), &value)) {
                return std::unexpected(pendingError());
            }
            if (!values.append(value))
                return std::unexpected(pendingError());
        }
        JS::RootedValue result(cx);
        if (!JS::Call(cx, thisValue, function, JS::HandleValueArray(values), &result))
            return std::unexpected(pendingError());
        return read(result, answer);
    }

    explicit SpiderMonkeyEngine(std::shared_ptr<ThreadContext> context)
        : m_context(std::move(context))
        , m_owner(std::this_thread::get_id())
        , m_slots(std::make_unique<Slots>())
        , m_paths(std::make_unique<Paths>())
    {
    }

    bool setUp(QString* error)
    {
        JSContext* cx = m_context->cx();
        JS::RealmOptions options;
        JS::RootedObject global(cx, JS_NewGlobalObject(cx, &globalClass, nullptr, JS::FireOnNewGlobalHook, options));
        if (!global) {
            *error = QStringLiteral("No JavaScript global could be made.");
            return false;
        }
        m_global = std::make_unique<JS::PersistentRootedObject>(cx, global);
        JSAutoRealm realm(cx, global);
        JS::RootedValue errorConstructor(cx);
        JS::RootedObject native(cx, JS_NewPlainObject(cx));
        if (!JS::InitRealmStandardClasses(cx) || !JS_GetProperty(cx, global, "Error", &errorConstructor)
            || !errorConstructor.isObject() || !native || !JS_DefineFunctions(cx, native, nativeFunctions)) {
            *error = QStringLiteral("The JavaScript global could not be set up: %1").arg(pendingError().message);
            return false;
        }
        m_errorConstructor = std::make_unique<JS::PersistentRootedObject>(cx, &errorConstructor.toObject());
        JS::CompileOptions compile(cx);
        compile.setFileAndLine("web-globals.js", 1);
        JS::SourceText<mozilla::Utf8Unit> text;
        JS::RootedValue installer(cx);
        JS::RootedValue ignored(cx);
        JS::RootedValueArray<1> argument(cx);
        argument[0].setObject(*native);
        if (!text.init(cx, webGlobals, std::strlen(webGlobals), JS::SourceOwnership::Borrowed)
            || !JS::Evaluate(cx, compile, text, &installer)
            || !JS::Call(cx, JS::UndefinedHandleValue, installer, argument, &ignored)) {
            *error = QStringLiteral("The web globals could not be installed: %1").arg(pendingError().message);
            return false;
        }
        return true;
    }

    std::expected<void, JavaScriptError> checkUse(const AutomergeEngineHandle* handle = nullptr) const
    {
        if (!isOwnerThread()) {
            qCCritical(lcAutomergeEngine) << "The Automerge engine was used from a thread that does not own it; refused";
            return std::unexpected(JavaScriptError{JavaScriptError::Kind::WrongThread,
                                                   QStringLiteral("The JavaScript host was used from a thread that "
                                                                  "does not own it.")});
        }
        if (handle && !handle->isEmpty() && !m_slots->contains(handle->slot))
            return std::unexpected(JavaScriptError{JavaScriptError::Kind::Conversion,
                                                   QStringLiteral("The value belongs to another JavaScript host.")});
        return {};
    }

    static JavaScriptError notCallable(const QString& what)
    {
        return {JavaScriptError::Kind::NotCallable, QStringLiteral("%1 is not a function.").arg(what)};
    }

    JS::Value slot(const AutomergeEngineHandle& handle) const
    {
        if (handle.isEmpty())
            return JS::UndefinedValue();
        const auto found = m_slots->find(handle.slot);
        return found == m_slots->end() ? JS::UndefinedValue() : found->second->get();
    }

    // A property key that stays valid for the engine's life (pinned atoms are never collected).
    bool key(const QString& name, JS::MutableHandleId id)
    {
        if (const auto known = m_keys.constFind(name); known != m_keys.cend()) {
            id.set(*known);
            return true;
        }
        JSContext* cx = m_context->cx();
        // The glue's names are plain ASCII.
        for (QChar c : name)
            if (c.unicode() > 0x7f)
                return false;
        const QByteArray latin1 = name.toLatin1();
        JSString* atom = JS_AtomizeAndPinStringN(cx, latin1.constData(), size_t(latin1.size()));
        if (!atom)
            return false;
        const jsid made = JS::PropertyKey::fromPinnedString(atom);
        m_keys.insert(name, made);
        id.set(made);
        return true;
    }

    // Follows a dotted path from `from`; `thisValue` is the object that holds the last step.
    bool walk(JS::HandleObject from, const QString& path, JS::MutableHandleValue thisValue,
              JS::MutableHandleValue function)
    {
        JSContext* cx = m_context->cx();
        JS::RootedObject holder(cx, from);
        JS::RootedId id(cx);
        const QStringList steps = path.split(u'.');
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (steps[i].isEmpty() || !key(steps[i], &id))
                return setNotCallable(path);
            if (!JS_GetPropertyById(cx, holder, id, function))
                return false;
            thisValue.setObject(*holder);
            if (i + 1 < steps.size()) {
                if (!function.isObject())
                    return setNotCallable(path);
                holder = &function.toObject();
            }
        }
        return true;
    }

    bool setNotCallable(const QString& path)
    {
        JS_ReportErrorUTF8(m_context->cx(), "%s is not a function.", path.toUtf8().constData());
        m_notCallable = true;
        return false;
    }

    // The glue's functions are looked up once: globals of this engine do not change after it loads.
    bool globalFunction(const QString& path, JS::MutableHandleValue thisValue, JS::MutableHandleValue function)
    {
        JSContext* cx = m_context->cx();
        if (const auto known = m_paths->find(path); known != m_paths->end()) {
            thisValue.set(known->second.first->get());
            function.set(known->second.second->get());
            return true;
        }
        JS::RootedObject global(cx, *m_global);
        if (path.isEmpty()) {
            thisValue.setUndefined();
            function.setObject(*global);
            return true;
        }
        if (!walk(global, path, thisValue, function))
            return false;
        if (function.isObject() && JS_ObjectIsFunction(&function.toObject()))
            m_paths->emplace(path, std::make_pair(std::make_unique<JS::PersistentRootedValue>(cx, thisValue),
                                                  std::make_unique<JS::PersistentRootedValue>(cx, function)));
        return true;
    }

    bool fromJSON(const JSONValue& json, JS::MutableHandleValue out, int depth)
    {
        JSContext* cx = m_context->cx();
        if (depth > maximumDepth) {
            JS_ReportErrorASCII(cx, "The value is nested too deeply.");
            return false;
        }
        if (const auto* array = json.as<JSONArray>()) {
            JS::RootedObject result(cx, JS::NewArrayObject(cx, size_t(array->size())));
            if (!result)
                return false;
            JS::RootedValue member(cx);
            for (qsizetype i = 0; i < array->size(); ++i)
                if (!fromJSON(array->at(i), &member, depth + 1) || !JS_DefineElement(cx, result, uint32_t(i), member, JSPROP_ENUMERATE))
                    return false;
            out.setObject(*result);
            return true;
        }
        if (const auto* object = json.as<JSONObject>()) {
            JS::RootedObject result(cx, JS_NewPlainObject(cx));
            if (!result)
                return false;
            JS::RootedValue member(cx);
            // Defined, not stored: a key "__proto__" stays a member and changes no prototype.
            for (auto it = object->cbegin(); it != object->cend(); ++it)
                if (!fromJSON(it.value(), &member, depth + 1)
                    || !JS_DefineUCProperty(cx, result, reinterpret_cast<const char16_t*>(it.key().utf16()),
                                            size_t(it.key().size()), member, JSPROP_ENUMERATE))
                    return false;
            out.setObject(*result);
            return true;
        }
        if (const auto* text = json.as<QString>()) {
            JSString* string = newString(cx, *text);
            if (!string)
                return false;
            out.setString(string);
            return true;
        }
        if (const auto* number = json.as<double>()) {
            out.set(JS::NumberValue(*number));
            return true;
        }
        if (const auto* boolean = json.as<bool>()) {
            out.setBoolean(*boolean);
            return true;
        }
        out.setNull();
        return true;
    }

    bool fromBytes(const QByteArray& bytes, JS::MutableHandleValue out)
    {
        JSContext* cx = m_context->cx();
        JSObject* array = JS_NewUint8Array(cx, size_t(bytes.size()));
        if (!array)
            return false;
        if (!bytes.isEmpty()) {
            JS::AutoCheckCannotGC noGC;
            bool shared = false;
            std::memcpy(JS_GetUint8ArrayData(array, &shared, noGC), bytes.constData(), size_t(bytes.size()));
        }
        out.setObject(*array);
        return true;
    }

    std::expected<AutomergeEngineResult, JavaScriptError> read(JS::HandleValue value, AutomergeEngineAnswer answer)
    {
        switch (answer) {
        case AutomergeEngineAnswer::Nothing:
            return JSONValue();
        case AutomergeEngineAnswer::Handle: {
            if (value.isUndefined())
                return AutomergeEngineHandle{};
            const quint64 number = m_nextSlot++;
            m_slots->emplace(number, std::make_unique<JS::PersistentRootedValue>(m_context->cx(), value));
            return AutomergeEngineHandle{number};
        }
        case AutomergeEngineAnswer::Bytes: {
            uint8_t* data = nullptr;
            size_t length = 0;
            if (!value.isObject() || !bytesOf(&value.toObject(), &data, &length))
                return std::unexpected(JavaScriptError{JavaScriptError::Kind::Conversion,
                                                       QStringLiteral("The value is not binary data (a Uint8Array).")});
            return QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
        }
        case AutomergeEngineAnswer::Json:
            break;
        }
        Walk walk;
        auto json = toJSON(value, walk);
        if (!json)
            return std::unexpected(json.error());
        return std::move(*json);
    }

    std::expected<JSONValue, JavaScriptError> toJSON(JS::HandleValue value, Walk& walk)
    {
        JSContext* cx = m_context->cx();
        if (value.isNullOrUndefined())
            return JSONValue();
        if (value.isBoolean())
            return JSONValue(value.toBoolean());
        if (value.isInt32())
            return JSONValue(double(value.toInt32()));
        if (value.isDouble())
            return JSONValue(value.toDouble());
        if (value.isString())
            return JSONValue(stringOf(cx, value.toString()));
        if (!value.isObject())
            return std::unexpected(walk.error(QStringLiteral("is a symbol or a big integer, not JSON data")));
        if (walk.path.size() >= maximumDepth)
            return std::unexpected(walk.error(QStringLiteral("is nested too deeply (or refers to itself)")));
        JS::RootedObject object(cx, &value.toObject());
        if (JS_ObjectIsFunction(object))
            return std::unexpected(walk.error(QStringLiteral("is a function, not JSON data")));
        if (JS_IsArrayBufferViewObject(object) || JS::IsArrayBufferObject(object))
            return std::unexpected(walk.error(QStringLiteral("is binary data; read it as bytes")));
        bool isArray = false;
        if (!JS::IsArrayObject(cx, object, &isArray))
            return std::unexpected(pendingError());
        JS::RootedValue member(cx);
        if (isArray) {
            uint32_t length = 0;
            if (!JS::GetArrayLength(cx, object, &length))
                return std::unexpected(pendingError());
            JSONArray array;
            array.reserve(qsizetype(std::min<uint32_t>(length, 65536))); // a sparse array may claim a huge length
            for (uint32_t i = 0; i < length; ++i) {
                if (!JS_GetElement(cx, object, i, &member))
                    return std::unexpected(pendingError());
                walk.path.append({QString(), i, true});
                auto converted = toJSON(member, walk);
                walk.path.removeLast();
                if (!converted)
                    return converted;
                array.append(std::move(*converted));
            }
            return JSONValue(std::move(array));
        }
        JS::RootedObject prototype(cx);
        if (!JS_GetPrototype(cx, object, &prototype))
            return std::unexpected(pendingError());
        if (prototype && prototype != JS::GetRealmObjectPrototype(cx))
            return std::unexpected(walk.error(
                QStringLiteral("is an object that is not plain data (a date, a map, a class instance, ...)")));
        JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
        if (!JS_Enumerate(cx, object, &ids))
            return std::unexpected(pendingError());
        JSONObject result;
        JS::RootedId id(cx);
        JS::RootedValue name(cx);
        for (size_t i = 0; i < ids.length(); ++i) {
            id = ids[i];
            if (id.isSymbol())
                continue;
            if (!JS_GetPropertyById(cx, object, id, &member) || !JS_IdToValue(cx, id, &name))
                return std::unexpected(pendingError());
            if (member.isUndefined())
                continue;
            JS::RootedString nameString(cx, JS::ToString(cx, name));
            if (!nameString)
                return std::unexpected(pendingError());
            const QString key = stringOf(cx, nameString);
            walk.path.append({key, 0, false});
            auto converted = toJSON(member, walk);
            walk.path.removeLast();
            if (!converted)
                return converted;
            result.insert(key, std::move(*converted));
        }
        return JSONValue(std::move(result));
    }

    QString textOf(JS::HandleObject object, const char* name)
    {
        JSContext* cx = m_context->cx();
        JS::RootedValue member(cx);
        if (!JS_GetProperty(cx, object, name, &member)) {
            JS_ClearPendingException(cx);
            return {};
        }
        return member.isString() ? stringOf(cx, member.toString()) : QString();
    }

    // The error of the failed operation, taken from the engine; a failure with nothing thrown (out of
    // memory, a stopped script) leaves the module in an unknown state, so it reads as a trap.
    JavaScriptError pendingError()
    {
        JSContext* cx = m_context->cx();
        if (std::exchange(m_notCallable, false)) {
            JavaScriptError error{JavaScriptError::Kind::NotCallable, {}};
            JS::RootedValue thrown(cx);
            if (JS_GetPendingException(cx, &thrown) && thrown.isObject()) {
                JS::RootedObject object(cx, &thrown.toObject());
                error.message = textOf(object, "message");
            }
            JS_ClearPendingException(cx);
            return error;
        }
        JS::RootedValue thrown(cx);
        if (!JS_IsExceptionPending(cx) || !JS_GetPendingException(cx, &thrown)) {
            JS_ClearPendingException(cx);
            JavaScriptError error{JavaScriptError::Kind::Exception,
                                  QStringLiteral("The JavaScript engine stopped the script (out of memory)." )};
            error.name = QStringLiteral("RuntimeError");
            return error;
        }
        JS_ClearPendingException(cx);
        JavaScriptError error;
        bool isError = false;
        if (thrown.isObject()) {
            JS::RootedObject constructor(cx, *m_errorConstructor);
            if (!JS_HasInstance(cx, constructor, thrown, &isError)) {
                JS_ClearPendingException(cx);
                isError = false;
            }
        }
        if (!isError) {
            JS::RootedString string(cx, JS::ToString(cx, thrown));
            if (!string)
                JS_ClearPendingException(cx);
            error.message = stringOf(cx, string);
            return error;
        }
        JS::RootedObject object(cx, &thrown.toObject());
        error.name = textOf(object, "name");
        error.message = textOf(object, "message");
        error.stack = textOf(object, "stack");
        error.sourceName = textOf(object, "fileName");
        JS::RootedValue line(cx);
        if (JS_GetProperty(cx, object, "lineNumber", &line) && line.isNumber())
            error.line = int(line.toNumber());
        JS_ClearPendingException(cx);
        return error;
    }

    using Slots = std::unordered_map<quint64, std::unique_ptr<JS::PersistentRootedValue>>;
    struct QStringHash {
        size_t operator()(const QString& text) const { return size_t(qHash(text)); }
    };
    using Paths = std::unordered_map<QString,
                                     std::pair<std::unique_ptr<JS::PersistentRootedValue>,
                                               std::unique_ptr<JS::PersistentRootedValue>>,
                                     QStringHash>;

    std::shared_ptr<ThreadContext> m_context;
    std::thread::id m_owner;
    std::unique_ptr<JS::PersistentRootedObject> m_global;
    std::unique_ptr<JS::PersistentRootedObject> m_errorConstructor;
    std::unique_ptr<Slots> m_slots;
    std::unique_ptr<Paths> m_paths;
    QHash<QString, jsid> m_keys;
    quint64 m_nextSlot = 1;
    bool m_notCallable = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) AutomergeEngine* qwAutomergeEngineMake(const AutomergeEngineSettings* settings,
                                                                                         QString* error)
{
    if (settings)
        EngineCodeCache::setFolder(settings->compiledCodeFolder);
    // While the native engine is being built beside this one, it can be asked for by name.
    if (qEnvironmentVariable("QW_AUTOMERGE_ENGINE") == u"native")
        return WasmAutomergeEngine::make(error).release();
    try {
        return SpiderMonkeyEngine::create(error);
    } catch (const std::exception& thrown) {
        if (error)
            *error = QString::fromUtf8(thrown.what());
        return nullptr;
    }
}
