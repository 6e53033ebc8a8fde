#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

// The record of one kept version of a script: which script, when, why, under what title and file name,
// how long it was, and the fingerprint of its content. Stored beside the version's compressed script as
// "<id>.json".
struct ScreenplayVersion {
    // Why a version was kept. The raw values are stored in record files.
    enum class Kind {
        Saved,
        Autosaved,
        Opened,
        WhileWriting,
        BeforeRestoring,
        ClosedWithoutSaving,
        NotRestored,
        OtherDevice,
    };

    QString id;         // also the base name of the version's two files
    QString documentID; // the script's document id
    QDateTime createdAt;
    Kind kind = Kind::Saved;
    QString title;
    std::optional<QString> fileName; // the script file's name when the version was kept
    qint64 words = 0;
    qint64 pages = 0;
    QString contentHash; // 64 lower-case hexadecimal digits

    // Kinds kept for a reason of their own; pruning keeps them longer.
    static bool isSetAside(Kind kind);
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& text);

    // The record file: pretty-printed, keys in ascending order, `createdAt` as seconds since 1970,
    // `fileName` left out when absent.
    QByteArray recordJSON() const;
    // Reads a record in any layout: every field but `fileName` must be there with its type, `kind` must
    // be one of the raw values; other keys are ignored. Nothing when the record is unreadable.
    static std::optional<ScreenplayVersion> fromRecordJSON(QByteArrayView bytes);

    friend bool operator==(const ScreenplayVersion&, const ScreenplayVersion&) = default;
};

// Newest first: the later `createdAt`, then for equal times the greater `id` in plain text order.
bool isNewerVersion(const ScreenplayVersion& a, const ScreenplayVersion& b);
