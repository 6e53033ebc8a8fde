/*
 * Turns one row of the service into a JSON object, holding either its sealed texts or its
 * plaintext, and writes it to a file of its own, giving back the path or the write error.
 */
#include "cloud/sync/NativeKeptCloudRow.h"

#include "cloud/service/NativeCloudRow.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace NativeKeptCloudRow {

std::expected<QString, PrivateFileError> keep(const QString& accountDirectory, const QString& documentId,
                                              const NativeCloudRow& row)
{
    QJsonObject kept{{u"id"_s, documentId},
                     {u"revision"_s, row.revision},
                     {u"keptAt"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    // The key is left out when the row has no sync time, rather than written as null.
    if (row.syncedAt)
        kept.insert(u"syncedAt"_s, *row.syncedAt);
    if (const NativeCloudRow::Sealed* sealed = row.sealed()) {
        kept.insert(u"wrappedDek"_s, sealed->wrappedDek);
        kept.insert(u"contentCt"_s, sealed->contentCt);
        kept.insert(u"metaCt"_s, sealed->metaCt);
    } else if (const NativeCloudRow::Plaintext* plaintext = row.plaintext()) {
        // Kept as the service sent it, even when it is not JSON this build reads.
        kept.insert(u"document"_s, QString::fromUtf8(plaintext->json));
    }
    // Revision 12 gives a name ending in "-12.json", so different revisions of a script get
    // separate files, while keeping the same revision again leads to the same path.
    const QString path = accountDirectory + u"/Damaged Copies/"_s + ScreenplayVersionStore::folderName(documentId)
        + u'-' + QString::number(row.revision) + u".json"_s;
    if (auto written = writePrivateFile(path, QJsonDocument(kept).toJson(QJsonDocument::Compact)); !written)
        return std::unexpected(written.error());
    return path;
}

} // namespace NativeKeptCloudRow
