#include "automerge/AutomergeHost.h"

#include "automerge/AutomergeEngine.h"
#include "automerge/AutomergeEngineModule.h"
#include "automerge/AutomergeLog.h"
#include "automerge/AutomergePackage.h"

namespace {

AutomergeError loadError(const JavaScriptError& error)
{
    AutomergeError result = AutomergeError::fromJavaScript(error);
    if (result.kind != AutomergeError::Kind::WrongThread)
        result = {AutomergeError::Kind::Package,
                  QStringLiteral("The Automerge package could not be loaded: %1").arg(error.text())};
    qCCritical(lcAutomerge).noquote() << result.message;
    return result;
}

// Held weakly: a host lives while a document or a caller holds it. The module's memory grows to the most a
// thread's documents ever needed at once and never shrinks, so a host kept after its documents went (the
// main thread's, after a first share built the whole script there) would hold that memory, tens of MiB for
// a long script, until its thread ended.
std::weak_ptr<AutomergeHost>& threadHost()
{
    thread_local std::weak_ptr<AutomergeHost> host;
    return host;
}

} // namespace

void AutomergeHost::releaseThisThread()
{
    threadHost().reset();
}

std::expected<std::shared_ptr<AutomergeHost>, AutomergeError> AutomergeHost::forThisThread()
{
    if (std::shared_ptr<AutomergeHost> host = threadHost().lock(); host && !host->isTerminated())
        return host;
    auto package = AutomergePackage::embedded();
    if (!package)
        return std::unexpected(package.error());
    auto made = create(*package);
    if (!made)
        return std::unexpected(made.error());
    threadHost() = *made;
    return made;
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
    // The module is compiled in; the engine checks that the package's WebAssembly is that module.
    if (auto installed = (*engine)->call(nullptr, QStringLiteral("QwAutomerge.install"), {package.wasm},
                                         AutomergeEngineAnswer::Nothing);
        !installed)
        return std::unexpected(loadError(installed.error()));
    return std::shared_ptr<AutomergeHost>(new AutomergeHost(std::move(*engine)));
}

AutomergeHost::AutomergeHost(std::unique_ptr<AutomergeEngine> engine)
    : m_engine(std::move(engine))
{}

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
