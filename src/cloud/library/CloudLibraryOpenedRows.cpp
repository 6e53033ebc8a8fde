/*
 * Turns listed scripts and folders into library rows, opening sealed metadata with the account
 * key. For a sealed script, content() looks in the process-wide cache first and opens the envelope
 * only on a miss, then stores the result; needsOpening() makes the same lookup without opening
 * anything. The generation is read before the opening and handed to store(), which drops a result
 * that a reset() has overtaken. Folder names bypass the cache and are opened on each call.
 */
#include "cloud/library/CloudLibraryOpenedRows.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "platform/Collator.h"
#include "errors/NativeCloudError.h"

#include <QMutexLocker>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace CloudLibraryDecryption {

OpenedRows& OpenedRows::opened()
{
    static OpenedRows cache;
    return cache;
}

std::optional<QString> OpenedRows::key(const CloudLibraryDocument& document, const Key& key)
{
    if (!document.metaCt || !key.account)
        return std::nullopt;
    // A new revision, another wrapped key or another account gives another cache key, so older
    // content isn't found for it; the old entry stays until the cache is emptied.
    return QStringList{
        E2EEBytes::base64URL(key.account->id()), key.userId,      document.id, QString::number(document.revision),
        document.wrappedDek.value_or(QString()), *document.metaCt}
        .join(u'|');
}

std::optional<CloudLibraryRow::Content> OpenedRows::content(const QString& key) const
{
    QMutexLocker lock(&m_lock);
    const auto found = m_contents.constFind(key);
    if (found == m_contents.cend())
        return std::nullopt;
    return *found;
}

void OpenedRows::store(const QString& key, const CloudLibraryRow::Content& content, quint64 generation)
{
    QMutexLocker lock(&m_lock);
    // If content() starts under generation 3 and a reset() makes it 4 while the envelope opens,
    // the late result is dropped here. The check and the insert share one lock, so no reset() can
    // come between them.
    if (generation != m_currentGeneration)
        return;
    // Checked before the insert, so the size never passes the capacity: with 4000 entries held,
    // this store leaves one.
    if (m_contents.size() >= capacity)
        m_contents.clear();
    m_contents.insert(key, content);
}

quint64 OpenedRows::currentGeneration() const
{
    QMutexLocker lock(&m_lock);
    return m_currentGeneration;
}

void OpenedRows::reset()
{
    QMutexLocker lock(&m_lock);
    m_contents.clear();
    ++m_currentGeneration;
}

qsizetype OpenedRows::count() const
{
    QMutexLocker lock(&m_lock);
    return m_contents.size();
}

bool isSealed(const CloudLibraryDocument& document)
{
    return document.wrappedDek || document.metaCt || document.encVersion;
}

CloudLibraryRow::Content content(const CloudLibraryDocument& document, const std::optional<Key>& key,
                                 std::optional<quint64> generation)
{
    OpenedRows& cache = OpenedRows::opened();
    // Must be read before the envelope opens; read afterwards, it could already count a reset()
    // made meanwhile, and store() would accept outdated content.
    const quint64 openedUnder = generation ? *generation : cache.currentGeneration();
    if (!isSealed(document))
        return CloudLibraryRow::Content::readable(document.title.value_or(u"Untitled"_s), document.pages.value_or(0),
                                                  document.words.value_or(0));
    if (!key || !key->account)
        return CloudLibraryRow::Content::locked();

    const std::optional<QString> cacheKey = OpenedRows::key(document, *key);
    if (cacheKey) {
        if (std::optional<CloudLibraryRow::Content> known = cache.content(*cacheKey))
            return *known;
    }
    CloudLibraryRow::Content result = CloudLibraryRow::Content::unreadable();
    if (const auto opened = meta(document, *key))
        result = CloudLibraryRow::Content::readable(opened->title, opened->pages, opened->words);
    else if (const std::optional<NativeCloudError> error = opened.error().cloudError();
             error && error->kind() == NativeCloudError::Kind::updateRequired)
        result = CloudLibraryRow::Content::needsUpdate();
    // Failures are stored too, so an envelope that didn't open isn't tried again until its cache
    // key changes or the cache is emptied.
    if (cacheKey)
        cache.store(*cacheKey, result, openedUnder);
    return result;
}

QList<CloudLibraryRow> rows(const QList<CloudLibraryDocument>& documents, const std::optional<Key>& key)
{
    // A reset() midway keeps the remaining results out of the cache as well, but their rows are
    // still returned.
    const quint64 generation = OpenedRows::opened().currentGeneration();
    QList<CloudLibraryRow> result;
    result.reserve(documents.size());
    for (const CloudLibraryDocument& document : documents)
        result.append({document, content(document, key, generation)});
    return result;
}

bool needsOpening(const QList<CloudLibraryDocument>& documents, const std::optional<Key>& key)
{
    if (!key || !key->account)
        return false;
    const OpenedRows& cache = OpenedRows::opened();
    for (const CloudLibraryDocument& document : documents) {
        if (!isSealed(document))
            continue;
        const std::optional<QString> cacheKey = OpenedRows::key(document, *key);
        if (!cacheKey || !cache.content(*cacheKey))
            return true;
    }
    return false;
}

CloudLibraryFolderRow::Content folderContent(const CloudLibraryFolder& folder, const std::optional<Key>& key)
{
    // The plain name counts only without a sealed one; a sealed name that doesn't open never falls
    // back to it.
    if (!folder.nameCt)
        return CloudLibraryFolderRow::Content::readable(folder.name.value_or(QString()));
    if (!key || !key->account)
        return CloudLibraryFolderRow::Content::locked();
    // Any failure, an envelope format this build doesn't know included, leaves the name unreadable.
    if (std::optional<QString> name =
            NativeSealedFolderName::open(*folder.nameCt, folder.id, *key->account, key->userId))
        return CloudLibraryFolderRow::Content::readable(std::move(*name));
    return CloudLibraryFolderRow::Content::unreadable();
}

QList<CloudLibraryFolderRow> folderRows(const QList<CloudLibraryFolder>& folders, const std::optional<Key>& key)
{
    QList<CloudLibraryFolderRow> result;
    result.reserve(folders.size());
    for (const CloudLibraryFolder& folder : folders)
        result.append({folder, folderContent(folder, key)});
    const Collator collator;
    // The final comparison by id gives folders with equal names a fixed order, whatever order the
    // service sent. Locked and unreadable folders carry no name and go straight to it.
    std::ranges::stable_sort(result, [&collator](const CloudLibraryFolderRow& a, const CloudLibraryFolderRow& b) {
        const bool aReadable = a.content.isReadable();
        const bool bReadable = b.content.isReadable();
        if (aReadable != bReadable)
            return aReadable;
        if (aReadable) {
            if (const int order = collator.compare(a.content.name, b.content.name); order != 0)
                return order < 0;
        }
        return a.folder.id < b.folder.id;
    });
    return result;
}

QString keyIdentity(const Key& key)
{
    // Without an account the part before the bar is empty, but the user id still tells such keys
    // apart.
    return (key.account ? E2EEBytes::base64URL(key.account->id()) : QString()) + u'|' + key.userId;
}

} // namespace CloudLibraryDecryption
