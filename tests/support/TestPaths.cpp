/*
 * Gives tests their source and artifact folders from compiled-in paths; a non-empty
 * QW_TEST_SOURCE_DIR replaces the source folder at run time.
 */
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace QwTest {

QString sourceDir()
{
    const QByteArray fromEnv = qgetenv("QW_TEST_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(QW_SOURCE_DIR) : QString::fromLocal8Bit(fromEnv);
}

QString artifactDir()
{
    const QString dir = QStringLiteral(QW_BINARY_DIR "/test-artifacts");
    QDir().mkpath(dir);
    return dir;
}

} // namespace QwTest
