/*
 * Keeps a tally per message text behind a mutex and sums it on request.
 */
#include "SharedHarnessMessages.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex counted;
QHash<QString, qsizetype> counts; // under `counted`: messages come from the engine's worker too
QtMessageHandler previous = nullptr;

void count(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // Held for this block only, so the previous handler runs unlocked.
        const QMutexLocker locked(&counted);
        ++counts[message];
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

namespace SharedHarnessMessages {

// Call once: a second call would store count as its own previous handler, and it would recurse.
void startCounting()
{
    previous = qInstallMessageHandler(&count);
}

qsizetype saying(const QString& text)
{
    const QMutexLocker locked(&counted);
    qsizetype total = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        total += it.key().contains(text) ? it.value() : 0;
    return total;
}

} // namespace SharedHarnessMessages
