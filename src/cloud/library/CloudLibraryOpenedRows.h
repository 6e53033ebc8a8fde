#pragma once

#include "cloud/library/CloudLibraryFolderRow.h"
#include "cloud/library/CloudLibraryRow.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

// What the library shows of a listing: the rows of listed scripts with their opened metadata and the
// folders with their opened names. Pure functions on any thread, except for one process-wide cache of
// opened script contents, so that a listing fetched again opens only new or changed scripts.
namespace CloudLibraryDecryption {

// The cache of opened rows. Every read and write happens under its lock, which is never held while an
// envelope opens. A content computed before a reset() is never stored after it (the generation rule).
class OpenedRows {
public:
    // Whole, not per entry: the next store into a cache this full empties it first.
    static constexpr qsizetype capacity = 4000;

    // The one cache, made on first use and kept until the process ends.
    static OpenedRows& opened();

    // key-id (base64url) | user id | document id | revision | wrappedDek or "" | metaCt; nothing without
    // a metaCt (such a document is never cached).
    static std::optional<QString> key(const CloudLibraryDocument& document, const Key& key);

    std::optional<CloudLibraryRow::Content> content(const QString& key) const;
    // Stores only while `generation` is still the current one.
    void store(const QString& key, const CloudLibraryRow::Content& content, quint64 generation);
    quint64 currentGeneration() const;
    // Empties the cache and moves the generation on.
    void reset();
    qsizetype count() const;

private:
    mutable QMutex m_lock;
    QHash<QString, CloudLibraryRow::Content> m_contents;
    quint64 m_currentGeneration = 0;
};

// Sealed: has a wrappedDek, a metaCt or an encVersion.
bool isSealed(const CloudLibraryDocument& document);

// The row content of one listed script; never fails. Without a generation the current one is read.
CloudLibraryRow::Content content(const CloudLibraryDocument& document, const std::optional<Key>& key,
                                 std::optional<quint64> generation = std::nullopt);
// One row per document, in the documents' order, under one generation read first.
QList<CloudLibraryRow> rows(const QList<CloudLibraryDocument>& documents, const std::optional<Key>& key);
// True when a key is given and some sealed document has no cached content: work for a background pass.
bool needsOpening(const QList<CloudLibraryDocument>& documents, const std::optional<Key>& key);

// A folder's name, or why it can't be shown; never fails, never cached.
CloudLibraryFolderRow::Content folderContent(const CloudLibraryFolder& folder, const std::optional<Key>& key);
// Readable folders first, by name as the file manager orders them (numbers by value), then by id;
// then the others by id.
QList<CloudLibraryFolderRow> folderRows(const QList<CloudLibraryFolder>& folders, const std::optional<Key>& key);

// The identity of a key: its account key id (base64url) | user id. Equal identities open alike.
QString keyIdentity(const Key& key);

} // namespace CloudLibraryDecryption
