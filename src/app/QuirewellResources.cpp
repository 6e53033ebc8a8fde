#include "app/QuirewellResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace QuirewellResources {

QStringList candidateDirectories(const QString& executablePath)
{
    // An installed program keeps its resources in ../share/quirewell; a development build keeps
    // them next to the executable or one folder up.
    const QDir executableDir = QFileInfo(executablePath).absoluteDir();
    QStringList candidates;
    candidates << QDir::cleanPath(executableDir.filePath(QStringLiteral("../share/quirewell")))
               << QDir::cleanPath(executableDir.filePath(QStringLiteral(".."))) << executableDir.absolutePath();
    return candidates;
}

std::optional<QString> findBundle(const QStringList& candidates)
{
    for (const QString& dir : candidates) {
        const QFileInfo bundle(QDir(dir).filePath(QString::fromLatin1(bundleName)));
        if (bundle.isDir())
            return bundle.absoluteFilePath();
    }
    return std::nullopt;
}

std::optional<QString> packageBundle()
{
    static const std::optional<QString> bundle =
        findBundle(candidateDirectories(QCoreApplication::applicationFilePath()));
    return bundle;
}

} // namespace QuirewellResources
