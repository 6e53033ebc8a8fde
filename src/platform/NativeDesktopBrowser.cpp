#include "platform/NativeDesktopBrowser.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace NativeDesktopBrowser {

bool open(const QUrl& page, std::function<void(bool opened)> finished)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(page);
    // Parentless and deleted once it ends: xdg-open may wait for the browser it started, and a process
    // destroyed with a window or at quit would be killed.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({page.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto report = std::make_shared<std::function<void(bool)>>(std::move(finished));
    // Queued, so a start that fails within start() still answers after open() has returned.
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, report](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return; // a crash also ends in finished()
            if (*report)
                (*report)(false);
            process->deleteLater();
        },
        Qt::QueuedConnection);
    QObject::connect(
        process, &QProcess::finished, process,
        [process, report](int exitCode, QProcess::ExitStatus status) {
            if (*report)
                (*report)(status == QProcess::NormalExit && exitCode == 0);
            process->deleteLater();
        },
        Qt::QueuedConnection);
    process->start();
    return true;
}

} // namespace NativeDesktopBrowser
