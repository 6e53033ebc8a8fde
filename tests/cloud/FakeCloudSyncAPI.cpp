/*
 * Stands in for the cloud with rows held in memory, giving each save the next revision. Every call
 * is recorded or counted first, then answered from the front of its queue if one is set, and only
 * otherwise worked out from the rows. A queued answer leaves the rows untouched.
 */
#include "FakeCloudSyncAPI.h"

using namespace Qt::StringLiterals;

NativeCloudRow FakeCloudSyncAPI::sealedRow(const QString& id, qint64 revision, const NativeSealedDocument& sealed)
{
    NativeCloudRow row;
    row.id = id;
    row.revision = revision;
    // The seconds follow the revision, so 7 gives 00:00:07Z, and they wrap at 60: 61 gives
    // 00:00:01Z again.
    row.syncedAt = u"2026-01-01T00:00:%1Z"_s.arg(revision % 60, 2, 10, QChar(u'0'));
    row.content = NativeCloudRow::Sealed{sealed.wrappedDek, sealed.contentCt, sealed.metaCt};
    return row;
}

NativeCloudSyncAPI::Task<NativeCloudSaveResult>
FakeCloudSyncAPI::saveSealed(QString id, std::optional<qint64> baseRevision, QString mutationId,
                             NativeSealedDocument sealed, std::optional<QString> folderId, QString) const
{
    saves.append({id, baseRevision, mutationId, sealed, folderId});
    // Runs before the queue and rows are read, so what the hook changes there already decides this
    // save.
    if (onSave)
        onSave();
    if (!saveAnswers.isEmpty())
        co_return saveAnswers.takeFirst();
    const auto found = rows.constFind(id);
    if (found == rows.cend()) {
        if (baseRevision)
            co_return NativeCloudSaveResult{NativeCloudSaveResult::Kind::gone, std::nullopt};
        rows.insert(id, sealedRow(id, 1, sealed));
        co_return NativeCloudSaveResult{NativeCloudSaveResult::Kind::saved, rows.value(id)};
    }
    // An empty base never equals a revision, so creating an id that exists is a conflict too,
    // answered with the row held now.
    if (baseRevision != found->revision)
        co_return NativeCloudSaveResult{NativeCloudSaveResult::Kind::conflict, *found};
    rows.insert(id, sealedRow(id, found->revision + 1, sealed));
    co_return NativeCloudSaveResult{NativeCloudSaveResult::Kind::saved, rows.value(id)};
}

NativeCloudSyncAPI::Task<std::optional<NativeCloudRow>> FakeCloudSyncAPI::cloudRow(QString id, QString) const
{
    ++rowCalls;
    if (!rowAnswers.isEmpty())
        co_return rowAnswers.takeFirst();
    const auto found = rows.constFind(id);
    if (found == rows.cend())
        co_return std::optional<NativeCloudRow>();
    co_return std::optional<NativeCloudRow>(*found);
}

NativeCloudSyncAPI::Task<std::optional<qint64>> FakeCloudSyncAPI::cloudRevision(QString id, QString) const
{
    revisionCalls.append(id);
    if (!revisionAnswers.isEmpty())
        co_return revisionAnswers.takeFirst();
    const auto found = rows.constFind(id);
    if (found == rows.cend())
        co_return std::optional<qint64>();
    co_return std::optional<qint64>(found->revision);
}

NativeCloudSyncAPI::Task<bool> FakeCloudSyncAPI::archive(QString id, QString) const
{
    archiveCalls.append(id);
    if (!archiveAnswers.isEmpty())
        co_return archiveAnswers.takeFirst();
    // The row stays, so archiving the same id again is still true.
    co_return rows.contains(id);
}
