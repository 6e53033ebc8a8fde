/*
 * Gives the calling thread a new engine from one of two sources, chosen on each call by
 * WasmPackage::segueAvailable: the build linked into the program, or a shared library found on
 * disk. For the second, load walks directories() in order and resolves the library's entry point.
 * createEngine keeps that outcome, success or failure, in statics shared by all threads, so a
 * failed search is not repeated, while each successful call still makes an engine of its own.
 */
#include "automerge/AutomergeEngineModule.h"
#include "automerge/engine/WasmAutomergeEngine.h"

#include "automerge/AutomergeLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

namespace AutomergeEngineModule {

QString fileName()
{
    return QStringLiteral("quirewell-automerge-engine.so");
}

QStringList directories()
{
    QStringList found;
    // applicationDirPath needs the application object. Before it exists only the build folder is
    // listed, and a load done at that point settles the outcome for the whole process.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath();
        found << beside << QDir::cleanPath(beside + u'/' + QStringLiteral(QW_AUTOMERGE_ENGINE_INSTALLED_DIR));
    }
    found << QStringLiteral(QW_AUTOMERGE_ENGINE_BUILD_DIR);
    found.removeDuplicates();
    return found;
}

namespace {

std::expected<AutomergeEngineFactory, QString> load()
{
    for (const QString& folder : directories()) {
        const QString path = QDir(folder).filePath(fileName());
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: engines made by it live until their threads end, some after main returns.
        auto* library = new QLibrary(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        // The first folder that holds the file decides: a library that is present but does not
        // load ends the search with its own error.
        if (!library->load())
            return std::unexpected(library->errorString());
        auto factory = reinterpret_cast<AutomergeEngineFactory>(library->resolve(QW_AUTOMERGE_ENGINE_ENTRY));
        if (!factory)
            return std::unexpected(QStringLiteral("%1 is not the Automerge engine this program expects").arg(path));
        qCInfo(lcAutomerge) << "Automerge engine loaded from" << path;
        return factory;
    }
    return std::unexpected(
        QStringLiteral("%1 is in none of %2").arg(fileName(), directories().join(QStringLiteral(", "))));
}

} // namespace

std::expected<std::unique_ptr<AutomergeEngine>, QString> createEngine()
{
    // The package's module is compiled into the program; where the processor or the system cannot run
    // that build (no FSGSBASE), the engine module holds a build that can.
    if (WasmPackage::segueAvailable()) {
        QString error;
        std::unique_ptr<AutomergeEngine> engine = WasmAutomergeEngine::make(&error);
        if (!engine)
            return std::unexpected(error.isEmpty() ? QStringLiteral("The Automerge engine could not be started.")
                                                   : error);
        return engine;
    }
    static std::mutex mutex;
    static std::expected<AutomergeEngineFactory, QString> factory = std::unexpected(QString());
    static bool tried = false;
    {
        // Threads arriving together wait here while one of them loads. Once tried is set, factory
        // is not written again, so the reads below need no lock.
        const std::lock_guard lock(mutex);
        if (!tried) {
            factory = load();
            tried = true;
        }
    }
    if (!factory)
        return std::unexpected(factory.error());
    QString error;
    std::unique_ptr<AutomergeEngine> engine((*factory)(&error));
    if (!engine)
        return std::unexpected(error.isEmpty() ? QStringLiteral("The Automerge engine could not be started.") : error);
    return engine;
}

} // namespace AutomergeEngineModule
