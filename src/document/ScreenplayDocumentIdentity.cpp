// Identity: whether a script file's id is replaced, by what, and how the new id reaches the file and the
// stores that key their data by it.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "model/NativeDocumentIdentity.h"
#include "model/NativeDocumentLineage.h"

#include <QCoro/QCoroTask>

bool ScreenplayDocument::canWriteIdentityNow() const
{
    return !isEdited() && !m_filePath.isEmpty() && !m_fileType.isEmpty();
}

bool ScreenplayDocument::adoptRandomIdentityIfNeeded(bool force)
{
    const QString oldID = m_model.id;
    if (NativeDocumentIdentity::isRandom(oldID))
        return false;
    // A cloud script's id is the cloud's own.
    if (!m_scriptStorage->mayChooseIdentity())
        return false;
    const std::shared_ptr<NativeDocumentLineage>& lineage = m_services.identity.lineage;
    if (!lineage)
        return false;

    const NativeDocumentLineage::Resolution resolution = lineage->resolve(oldID);
    QString newID;
    std::optional<QList<QuirewellLineageEntry>> newLineage;
    switch (resolution.kind) {
    case NativeDocumentLineage::Resolution::Kind::Keep:
        return false;
    case NativeDocumentLineage::Resolution::Kind::Fresh:
        // Without `force` a fresh id waits until it can reach the file at once, so that a script opened
        // twice before it is saved does not get two ids.
        if (!force && !canWriteIdentityNow())
            return false;
        newID = NativeDocumentIdentity::freshID();
        newLineage = m_model.lineage;
        break;
    case NativeDocumentLineage::Resolution::Kind::Adopt:
        newID = resolution.id;
        newLineage = QuirewellLineageEntry::merged({m_model.lineage, resolution.lineage});
        break;
    }

    const bool writeNow = canWriteIdentityNow();
    m_model.id = newID;
    Q_EMIT changed();
    m_model.lineage = std::move(newLineage);
    Q_EMIT changed();
    qCInfo(lcDocument) << "script id replaced" << (force ? "(forced)" : "");

    if (const auto& versions = m_services.stores.versions)
        versions->moveVersions(oldID, newID);
    if (const auto& history = m_services.identity.writingHistory)
        history->moveHistory(oldID, newID);
    if (const auto& listen = m_services.identity.listenSettings)
        listen->moveSaved(oldID, newID);

    if (writeNow) {
        // On a later turn: the caller may be building the window, and the writer may edit before then.
        QMetaObject::invokeMethod(this, [this] {
            if (!canWriteIdentityNow())
                return;
            QCoro::connect(save(m_filePath, m_fileType, SaveOperation::Save), this, [](const auto&) {
                // A failed save leaves the new id in memory; the next successful save writes it.
            });
        }, Qt::QueuedConnection);
    }
    return true;
}
