/*
 * Recovers a script's title from the record on this computer, by rebuilding a listed document from
 * it and opening that document's metadata with the account key.
 */
#include "cloud/library/CloudLibraryKeptTitle.h"

#include "cloud/stores/NativeCloudScriptStore.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "service/CloudLibraryDocument.h"

namespace CloudLibraryKeptTitle {

std::optional<QString> of(const QString& root, const QString& documentId, const CloudLibraryDecryption::Key& key)
{
    if (!key.account)
        return std::nullopt;
    const NativeCloudScriptStore store(NativeCloudScriptStore::accountDirectory(root, key.userId));
    const std::optional<NativeCloudScriptRecord> record = store.record(documentId);
    if (!record || !record->metaCt || !record->revision || record->wrappedDek.isEmpty())
        return std::nullopt;
    // The version is this build's current one, not a value taken from the record.
    CloudLibraryDocument document;
    document.id = documentId;
    document.revision = *record->revision;
    document.wrappedDek = record->wrappedDek;
    document.metaCt = *record->metaCt;
    document.encVersion = NativeSealedDocument::currentVersion;
    const auto opened = CloudLibraryDecryption::meta(document, key);
    // A title of white space alone counts as none; any other is returned untrimmed.
    if (!opened || opened->title.trimmed().isEmpty())
        return std::nullopt;
    return opened->title;
}

} // namespace CloudLibraryKeptTitle
