#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The last state of one private cloud script that this computer knows to be in step with the service.
struct NativeCloudScriptRecord {
    QString documentId;
    std::optional<qint64> revision;
    // Base64url; may be empty until a plaintext row is adopted.
    QString wrappedDek;
    std::optional<QString> contentCt;
    std::optional<QString> metaCt;
    // The service's time stamp of that revision, kept as the service wrote it.
    std::optional<QString> syncedAt;
    std::optional<QString> folderId;
    bool archivePending = false;
    bool conflictNoticePending = false;

    friend bool operator==(const NativeCloudScriptRecord&, const NativeCloudScriptRecord&) = default;

    // The record file: compact JSON, keys sorted, "/" escaped, no final newline, absent members left out.
    QByteArray encoded() const;
    // Strict: nothing unless every required member is there with its type; unknown members are ignored.
    static std::optional<NativeCloudScriptRecord> decode(QByteArrayView bytes);
};
