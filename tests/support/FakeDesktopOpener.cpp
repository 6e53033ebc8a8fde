/*
 * Puts a shell script named xdg-open in a temporary folder and makes that folder the whole of
 * PATH, so a caller that looks up the name starts the script. Each run overwrites a file beside
 * the script, which asked() reads back.
 */
#include "support/FakeDesktopOpener.h"

#include <QFile>

FakeDesktopOpener::FakeDesktopOpener(int exitCode)
    : m_path(qgetenv("PATH"))
{
    const QByteArray end = exitCode < 0 ? QByteArray("kill -KILL $$\n") : "exit " + QByteArray::number(exitCode) + '\n';
    QFile script(m_folder.filePath(QStringLiteral("xdg-open")));
    if (script.open(QIODevice::WriteOnly)) {
        // Shell builtins only: PATH holds nothing else.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"${0%/*}/asked\"\n" + end);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    qputenv("PATH", m_folder.path().toUtf8());
}

FakeDesktopOpener::~FakeDesktopOpener()
{
    qputenv("PATH", m_path);
}

QStringList FakeDesktopOpener::asked() const
{
    QFile file(m_folder.filePath(QStringLiteral("asked")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Empty parts are dropped, so an empty argument shows only in the count: one empty argument
    // reads back as just "1".
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void FakeDesktopOpener::forget()
{
    QFile::remove(m_folder.filePath(QStringLiteral("asked")));
}
