#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

// The encrypted copy of a private cloud script's latest sealed version that stays on this computer, so the
// script opens without the service: exactly the three sealed texts the service holds (base64url), the
// revision the content and meta were sealed for, and whose account key wraps the document key.
struct NativeCloudCopy {
    qint64 version = 1;
    QString documentId;
    QString userId;
    // When this computer wrote the copy; the later of two copies of one script wins. Milliseconds.
    QDateTime savedAt;
    qint64 revision = 0;
    QString wrappedDek;
    QString contentCt;
    QString metaCt;

    friend bool operator==(const NativeCloudCopy&, const NativeCloudCopy&) = default;

    // The ".qwcopy" file: compact JSON, keys sorted, "/" escaped, no final newline, savedAt as seconds
    // since 1970.
    QByteArray encoded() const;
    // Strict: all eight members with their types, else nothing; unknown members are ignored.
    static std::optional<NativeCloudCopy> decode(QByteArrayView bytes);
};
