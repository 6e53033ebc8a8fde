#include "automerge/AutomergeHost.h"

#include "automerge/AutomergeEngine.h"
#include "automerge/AutomergeEngineModule.h"
#include "automerge/AutomergeLog.h"
#include "automerge/AutomergePackage.h"

#include <QFile>

namespace {

// The package's glue with its way from the module's memory to a string made quick on this engine.
// Every string the module hands out (keys, ids, values, texts) comes through decodeText, which makes a
// view of the module's memory for each and decodes that. Where the engine reads text from the memory
// where it lies (QwEngine.decodeMemory), decodeText uses it. Glue that does not read as expected is
// run as it is, so a different package still loads.
QString adaptedGlue(const QString& source)
{
    static const QString decodeText = QStringLiteral(
        "function decodeText(ptr, len) {\n"
        "    return cachedTextDecoder.decode(getUint8ArrayMemory0().subarray(ptr, ptr + len));\n"
        "}");
    static const QString inPlace = QStringLiteral(
        "const qwDecodeMemory = typeof QwEngine === 'object' && QwEngine !== null\n"
        "    && typeof QwEngine.decodeMemory === 'function' ? QwEngine.decodeMemory : null;\n"
        "function decodeText(ptr, len) {\n"
        "    if (qwDecodeMemory !== null)\n"
        "        return qwDecodeMemory(wasm.memory.buffer, ptr, len);\n"
        "    return cachedTextDecoder.decode(getUint8ArrayMemory0().subarray(ptr, ptr + len));\n"
        "}");
    if (source.count(decodeText) != 1)
        return source;
    QString adapted = source;
    return adapted.replace(decodeText, inPlace);
}

std::expected<QString, AutomergeError> glueSource()
{
    static const std::expected<QString, AutomergeError> source = []() -> std::expected<QString, AutomergeError> {
        QFile file(QStringLiteral(":/automerge/AutomergeGlue.js"));
        if (!file.open(QIODevice::ReadOnly))
            return std::unexpected(AutomergeError{AutomergeError::Kind::Package,
                                                  QStringLiteral("The Automerge glue is missing from this build.")});
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

AutomergeError loadError(const JavaScriptError& error)
{
    AutomergeError result = AutomergeError::fromJavaScript(error);
    if (result.kind != AutomergeError::Kind::WrongThread)
        result = {AutomergeError::Kind::Package,
                  QStringLiteral("The Automerge package could not be loaded: %1").arg(error.text())};
    qCCritical(lcAutomerge).noquote() << result.message;
    return result;
}

std::shared_ptr<AutomergeHost>& threadHost()
{
    thread_local std::shared_ptr<AutomergeHost> host;
    return host;
}

} // namespace

void AutomergeHost::releaseThisThread()
{
    threadHost().reset();
}

std::expected<std::shared_ptr<AutomergeHost>, AutomergeError> AutomergeHost::forThisThread()
{
    std::shared_ptr<AutomergeHost>& host = threadHost();
    if (host && !host->isTerminated())
        return host;
    auto package = AutomergePackage::embedded();
    if (!package)
        return std::unexpected(package.error());
    auto made = create(*package);
    if (!made)
        return std::unexpected(made.error());
    host = *made;
    return host;
}

std::expected<std::shared_ptr<AutomergeHost>, AutomergeError> AutomergeHost::create(const AutomergePackage& package)
{
    auto engine = AutomergeEngineModule::createEngine();
    if (!engine) {
        const AutomergeError error{AutomergeError::Kind::Package,
                                   QStringLiteral("The Automerge package could not be loaded: %1").arg(engine.error())};
        qCCritical(lcAutomerge).noquote() << error.message;
        return std::unexpected(error);
    }
    auto glue = glueSource();
    if (!glue)
        return std::unexpected(glue.error());
    if (auto evaluated = (*engine)->evaluate(*glue, QStringLiteral("AutomergeGlue.js"), AutomergeEngineAnswer::Nothing);
        !evaluated)
        return std::unexpected(loadError(evaluated.error()));
    // The package's module as the function a CommonJS loader would wrap it in.
    const QString wrapped = QStringLiteral("(function (module, exports, require, __dirname, __filename) {\n")
                            + adaptedGlue(package.glueSource) + QStringLiteral("\n})");
    auto factory = (*engine)->evaluate(wrapped, QStringLiteral("automerge_wasm.cjs"), AutomergeEngineAnswer::Handle);
    if (!factory)
        return std::unexpected(loadError(factory.error()));
    const AutomergeEngineHandle factoryHandle = std::get<AutomergeEngineHandle>(*factory);
    auto installed = (*engine)->call(nullptr, QStringLiteral("QwAutomerge.install"), {factoryHandle, package.wasm},
                                     AutomergeEngineAnswer::Nothing);
    (*engine)->release(factoryHandle);
    if (!installed)
        return std::unexpected(loadError(installed.error()));
    return std::shared_ptr<AutomergeHost>(new AutomergeHost(std::move(*engine)));
}

AutomergeHost::AutomergeHost(std::unique_ptr<AutomergeEngine> engine)
    : m_engine(std::move(engine))
{
}

AutomergeHost::~AutomergeHost() = default;

bool AutomergeHost::isOwnerThread() const
{
    return m_engine->isOwnerThread();
}

void AutomergeHost::noteError(const AutomergeError& error)
{
    if (error.kind == AutomergeError::Kind::Terminated && !m_terminated) {
        m_terminated = true;
        qCCritical(lcAutomerge).noquote() << "The Automerge library stopped:" << error.message;
    } else if (error.kind == AutomergeError::Kind::Panic) {
        // Logged so that a panic no caller expected (the engine faults now and then, see the README)
        // can be told apart from the library refusing what it was given.
        qCWarning(lcAutomerge).noquote() << "The Automerge library panicked:" << error.message;
    }
}
