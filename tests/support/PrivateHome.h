#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A temporary home folder for the life of the program (tests and benchmarks): HOME and the XDG folders point
// into it, so that nothing reads or writes a real user's settings or data. Make it before the application.
class PrivateHome {
public:
    PrivateHome()
        : m_home(QDir::tempPath() + QStringLiteral("/quirewell-home-XXXXXX"))
    {
        const QByteArray path = QFile::encodeName(m_home.path());
        qputenv("HOME", path);
        qputenv("XDG_DATA_HOME", path + "/.local/share");
        qputenv("XDG_CONFIG_HOME", path + "/.config");
        qputenv("XDG_CACHE_HOME", path + "/.cache");
        qputenv("XDG_RUNTIME_DIR", path + "/.runtime");
        QDir().mkpath(m_home.path() + QStringLiteral("/.runtime"));
        QFile::setPermissions(m_home.path() + QStringLiteral("/.runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QTemporaryDir m_home;
};
