#pragma once

#include "cloud/stores/NativeCloudCopy.h"
#include "platform/PrivateFiles.h"
#include "service/encryption/NativeCloudCopyKeys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

// The local encrypted copies of one account's private cloud scripts and the account's recovery data, in
// the account's folder under "Cloud Copies": "<folder name of the id>.qwcopy" per script and one
// "recovery.json".
//
// Every operation is synchronous and goes to the disk (no cache); operations of one store object never
// overlap (callers block). Files are written whole (0600, folders 0700); unreadable files count as absent.
class NativeCloudCopyStore {
public:
    static constexpr auto folder = "Cloud Copies";
    static constexpr auto copyExtension = "qwcopy";
    static constexpr auto keysFileName = "recovery.json";

    // Touches nothing on disk.
    explicit NativeCloudCopyStore(QString directory);

    NativeCloudCopyStore(const NativeCloudCopyStore&) = delete;
    NativeCloudCopyStore& operator=(const NativeCloudCopyStore&) = delete;

    // The account folder of `userId` under the application's data folder `root`.
    static QString accountDirectory(const QString& root, const QString& userId);
    // One store per folder under root/"Cloud Copies", in listing order, whoever is signed in; plain files
    // are passed over. Empty when the folder is missing.
    static QList<std::shared_ptr<NativeCloudCopyStore>> accounts(const QString& root);

    const QString& directory() const { return m_directory; }

    // Keeps the copy unless the stored one of that script was saved strictly later (then nothing is
    // written and the call succeeds). A damaged stored file is overwritten.
    std::expected<void, PrivateFileError> write(const NativeCloudCopy& copy);
    std::optional<NativeCloudCopy> copy(const QString& documentId) const;
    // Every readable ".qwcopy" file of the folder, latest savedAt first (ties in listing order).
    QList<NativeCloudCopy> copies() const;
    // Ignores every failure.
    void remove(const QString& documentId);

    // Replaces "recovery.json" whatever it held.
    std::expected<void, PrivateFileError> saveKeys(const NativeCloudCopyKeys& keys);
    std::optional<NativeCloudCopyKeys> keys() const;

    // The "recovery.json" file: compact JSON, keys sorted, "/" escaped, no final newline.
    static QByteArray encodeKeys(const NativeCloudCopyKeys& keys);
    // Strict: all four members with their types (arrays of strings, possibly empty), else nothing.
    static std::optional<NativeCloudCopyKeys> decodeKeys(QByteArrayView bytes);

    QString copyPath(const QString& documentId) const;

private:
    const QString m_directory;
    mutable QMutex m_mutex;
};
