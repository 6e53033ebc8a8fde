#pragma once

#include "model/QuirewellLineageEntry.h"
#include "errors/NativeAnyError.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

class E2EEAccountKey;
struct CloudLibraryDocument;

// What the cloud library opens sealed rows with: the account key and the user it belongs to.
struct CloudLibraryDecryptionKey {
    std::shared_ptr<const E2EEAccountKey> account;
    QString userId;
};

// A listed script's sealed meta, opened.
struct CloudLibraryDecryptionMeta {
    QString title;
    qint64 pages = 1;
    qint64 words = 0;
    std::optional<QList<QuirewellLineageEntry>> lineage;

    friend bool operator==(const CloudLibraryDecryptionMeta&, const CloudLibraryDecryptionMeta&) = default;
};

namespace CloudLibraryDecryption {

using Key = CloudLibraryDecryptionKey;
using Meta = CloudLibraryDecryptionMeta;

// Opens the row's wrapped key and its meta at the listed revision. Fails with invalidResponse when either
// is missing or does not decode, or the meta does not read; with updateRequired for an envelope format this
// build doesn't know; with the message "This script couldn't be unlocked with this account's key." for any
// other envelope failure (a wrong key, a wrapped key not 48 bytes long).
std::expected<Meta, NativeAnyError> meta(const CloudLibraryDocument& document, const Key& key);
// The meta plaintext: "title" (string), "pages" and "words" (whole numbers) required, "lineage" optional;
// other keys ignored.
std::optional<Meta> decodedMeta(QByteArrayView plaintext);

} // namespace CloudLibraryDecryption
