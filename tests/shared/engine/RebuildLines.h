#pragma once

// Counts, from any thread, the log lines saying that an edit made at older heads needed the script rebuilt
// from its history at those heads: what a window whose drawing lags the script must never set off while its
// writer types.

#include <QLoggingCategory>
#include <QString>

#include <atomic>

namespace {

struct RebuildLines {
    // The whole-history fork inside one change, and the engine's own rebuild of a copy older than every one kept.
    static inline std::atomic<int> forked = 0;
    static inline std::atomic<int> rebuilt = 0;
    static inline QtMessageHandler previous = nullptr;

    RebuildLines()
    {
        forked = 0;
        rebuilt = 0;
        previous = qInstallMessageHandler(&RebuildLines::heard);
        QLoggingCategory::setFilterRules(QStringLiteral("SharedAutomerge.info=true"));
    }
    ~RebuildLines()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    RebuildLines(const RebuildLines&) = delete;
    RebuildLines& operator=(const RebuildLines&) = delete;

    static void heard(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.startsWith(u"A change at older heads had no copy at those heads"))
            ++forked;
        else if (message.startsWith(u"An edit came at heads older than every copy kept"))
            ++rebuilt;
        else if (previous)
            previous(type, context, message);
    }
};

} // namespace
