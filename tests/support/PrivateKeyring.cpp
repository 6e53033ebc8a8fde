#include "support/PrivateKeyring.h"

#include <QStandardPaths>

namespace PrivateKeyring {

QString unavailableReason()
{
    for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("needs %1 on PATH (scripts/install-deps)").arg(QString::fromLatin1(tool));
    }
    return {};
}

QStringList command(State state, const QString& program, const QStringList& arguments)
{
    // The daemon forks and answers once it serves the bus, so the program starts only then; its own
    // output would be the program's, hence /dev/null.
    const QString daemon = state == State::unlocked
        ? QStringLiteral("printf %s quirewell-test-password | gnome-keyring-daemon --unlock --components=secrets")
        : QStringLiteral("gnome-keyring-daemon --start --components=secrets");
    return QStringList{QStringLiteral("dbus-run-session"),
                       QStringLiteral("--"),
                       QStringLiteral("sh"),
                       QStringLiteral("-c"),
                       daemon + QStringLiteral(" >/dev/null && exec \"$@\""),
                       QStringLiteral("sh"),
                       program}
    + arguments;
}

void prepare(QProcessEnvironment& environment)
{
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    environment.remove(QStringLiteral("KDE_FULL_SESSION"));
}

} // namespace PrivateKeyring
