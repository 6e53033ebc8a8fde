#pragma once

#include "platform/VocabularyWord.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// A crash report as our crash-report client builds, scrubs and sends it. Only the parts that
// scrubbing reads or changes, and what a report needs to be useful, are modelled.

struct NativeCrashFrame {
    std::optional<QString> function;
    std::optional<QString> filename;
    std::optional<QString> package; // the binary the frame's code lives in
    std::optional<QString> module;
    std::optional<quint64> instructionAddress;
    std::optional<int> lineNumber;
    QVariantMap vars;
    std::optional<QString> contextLine;
    QStringList preContext;
    QStringList postContext;

    friend bool operator==(const NativeCrashFrame&, const NativeCrashFrame&) = default;
};

struct NativeCrashStackTrace {
    QList<NativeCrashFrame> frames;

    friend bool operator==(const NativeCrashStackTrace&, const NativeCrashStackTrace&) = default;
};

struct NativeCrashMechanism {
    QString type;
    std::optional<bool> handled;
    std::optional<QString> description;
    QVariantMap data;
    std::optional<QString> helpLink;
    QVariantMap meta; // signal number and name, kept

    friend bool operator==(const NativeCrashMechanism&, const NativeCrashMechanism&) = default;
};

struct NativeCrashException {
    std::optional<QString> type;
    std::optional<QString> value;
    std::optional<QString> module;
    std::optional<NativeCrashMechanism> mechanism;
    std::optional<NativeCrashStackTrace> stacktrace;

    friend bool operator==(const NativeCrashException&, const NativeCrashException&) = default;
};

struct NativeCrashThread {
    qint64 id = 0;
    std::optional<QString> name;
    bool crashed = false;
    std::optional<NativeCrashStackTrace> stacktrace;

    friend bool operator==(const NativeCrashThread&, const NativeCrashThread&) = default;
};

struct NativeCrashDebugImage {
    QString type = QStringLiteral("elf");
    std::optional<QString> codeFile;
    quint64 imageAddress = 0;
    quint64 imageSize = 0;

    friend bool operator==(const NativeCrashDebugImage&, const NativeCrashDebugImage&) = default;
};

// The phase an "app.stall" breadcrumb's data names under "phase": a stall began or ended. A breadcrumb
// naming any other text loses the entry to scrubbing.
enum class NativeStallPhase : quint8 {
    Other,
    Began,
    Ended
};

template<> struct VocabularyTexts<NativeStallPhase> {
    static constexpr std::array<QStringView, 3> texts{u"", u"began", u"ended"};
};

struct NativeCrashBreadcrumb {
    QString category;
    QString type = QStringLiteral("default");
    QString level = QStringLiteral("info");
    std::optional<QString> message;
    std::optional<QString> origin;
    std::optional<QVariantMap> data;
    QDateTime timestamp;

    friend bool operator==(const NativeCrashBreadcrumb&, const NativeCrashBreadcrumb&) = default;
};

struct NativeCrashEvent {
    QString eventId;
    QDateTime timestamp;
    QString level = QStringLiteral("fatal");
    QString platform = QStringLiteral("native");
    QString release;
    QString environment;
    std::optional<QString> dist;

    // Removed by scrubbing, whatever they hold.
    std::optional<QVariantMap> user;
    std::optional<QVariantMap> request;
    std::optional<QVariantMap> extra;
    std::optional<QString> message;
    std::optional<QString> error;
    std::optional<QString> serverName;
    std::optional<QString> transaction;
    std::optional<QString> logger;
    std::optional<QVariantMap> modules;
    std::optional<QStringList> fingerprint;

    std::optional<QMap<QString, QString>> tags;
    std::optional<QMap<QString, QVariantMap>> contexts;
    QList<NativeCrashException> exceptions;
    QList<NativeCrashThread> threads;
    std::optional<NativeCrashStackTrace> stacktrace;
    QList<NativeCrashDebugImage> debugImages;
    std::optional<QList<NativeCrashBreadcrumb>> breadcrumbs;

    friend bool operator==(const NativeCrashEvent&, const NativeCrashEvent&) = default;
};
