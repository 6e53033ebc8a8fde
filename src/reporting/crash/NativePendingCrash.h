#pragma once

#include "reporting/crash/NativeCrashEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A crash as the signal handler wrote it (NativeCrashHandler), read back at the next start. The reader
// takes any bytes: a file cut short by the crash, or damaged, gives nothing or only what is whole.
struct NativePendingCrash {
    struct Module {
        quint64 start = 0;
        quint64 end = 0;
        quint64 offset = 0;
        QString path;

        friend bool operator==(const Module&, const Module&) = default;
    };

    static constexpr qsizetype maximumBytes = 4 * 1024 * 1024;
    static constexpr qsizetype maximumFrames = 256;
    static constexpr qsizetype maximumModules = 4096;

    int signal = 0;
    int code = 0;
    quint64 address = 0;
    bool terminate = false;
    QString thread;
    QList<quint64> frames;
    QList<Module> modules; // executable mappings of files only

    // Nothing for bytes without the header and a signal line.
    static std::optional<NativePendingCrash> read(const QByteArray& bytes);

    // The report event: one exception named after the signal, its frames placed in their modules, and
    // the modules as debug images. Not yet scrubbed.
    NativeCrashEvent event(const QString& release, const QString& environment, const std::optional<QString>& dist,
                           const QDateTime& at) const;

    friend bool operator==(const NativePendingCrash&, const NativePendingCrash&) = default;
};
