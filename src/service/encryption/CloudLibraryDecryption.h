#pragma once

#include "model/QuirewellLineageEntry.h"
#include "service/NativeAnyError.h"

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

// Opens the row's wrapped key and its meta at the listed revision. Fails when either is missing, does not
// decode or open, or the meta is not a JSON object; a mistyped member takes its default.
std::expected<Meta, NativeAnyError> meta(const CloudLibraryDocument& document, const Key& key);

} // namespace CloudLibraryDecryption
