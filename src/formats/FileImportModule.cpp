/*
 * Looks through a list of folders for the import plugin, loads the first one present and hands out
 * its root object as a FileImportReader. reader() is the cached way in: it calls load() with
 * directories() and keeps the result under a lock, while load() itself remembers nothing.
 */
#include "formats/FileImportModule.h"

#include "formats/FileImportReader.h"
#include "formats/FormatsLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QThread>

#include <mutex>

using namespace Qt::StringLiterals;

namespace FileImportModule {

QString fileName()
{
    return u"quirewell-import.so"_s;
}

QStringList directories()
{
    QStringList found;
    // applicationDirPath() needs an application object, so without one the build folder alone is
    // searched.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath();
        found << beside << QDir::cleanPath(beside + u'/' + QStringLiteral(QW_IMPORT_MODULE_INSTALLED_DIR));
    }
    found << QStringLiteral(QW_IMPORT_MODULE_BUILD_DIR);
    found.removeDuplicates();
    return found;
}

std::expected<FileImportReader*, QString> load(const QStringList& folders)
{
    // The first folder that has the file decides: when that module does not load or has the wrong
    // interface, the error is returned and later folders are not tried.
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(fileName());
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: readers handed out stay valid for the life of the process.
        QPluginLoader loader(path);
        QObject* root = loader.instance();
        if (!root)
            return std::unexpected(loader.errorString());
        auto* reader = qobject_cast<FileImportReader*>(root);
        if (!reader)
            return std::unexpected(u"%1 is not the import module this program expects"_s.arg(path));
        // Made on whichever thread imported first; it belongs with the application, which outlives it.
        if (QCoreApplication* application = QCoreApplication::instance();
            application && root->thread() == QThread::currentThread() && root->thread() != application->thread())
            root->moveToThread(application->thread());
        qCInfo(lcFormats) << "import module loaded from" << path;
        return reader;
    }
    return std::unexpected(u"%1 is in none of %2"_s.arg(fileName(), folders.join(u", "_s)));
}

std::expected<FileImportReader*, QString> reader()
{
    static std::mutex mutex;
    static FileImportReader* loaded = nullptr;
    const std::lock_guard lock(mutex);
    if (loaded)
        return loaded;
    // The lock is held through the search, so a second import starting meanwhile waits instead of
    // loading in parallel.
    auto found = load(directories());
    if (!found) {
        qCWarning(lcFormats) << "import module unavailable:" << found.error();
        return found;
    }
    loaded = *found;
    return loaded;
}

} // namespace FileImportModule
