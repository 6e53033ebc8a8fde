#include "document/ScriptIdentity.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocument.h"
#include "model/NativeDocumentIdentity.h"
#include "model/NativeDocumentLineage.h"

#include <QCoro/QCoroTask>

bool ScriptIdentity::canWriteIdentityNow() const
{
    return !m_document.isEdited() && !m_document.filePath().isEmpty() && !m_document.fileType().isEmpty();
}

bool ScriptIdentity::adoptRandomIdentityIfNeeded(bool force)
{
    QuirewellDocumentModel& model = m_document.m_model;
    const QString oldID = model.id;
    if (NativeDocumentIdentity::isRandom(oldID))
        return false;
    // A cloud script's id is the cloud's own.
    if (!m_document.scriptStorage().mayChooseIdentity())
        return false;
    const std::shared_ptr<NativeDocumentLineage>& lineage = m_document.services().identity.lineage;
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
        newLineage = model.lineage;
        break;
    case NativeDocumentLineage::Resolution::Kind::Adopt:
        newID = resolution.id;
        newLineage = QuirewellLineageEntry::merged({model.lineage, resolution.lineage});
        break;
    }

    const bool writeNow = canWriteIdentityNow();
    model.id = newID;
    Q_EMIT m_document.changed();
    model.lineage = std::move(newLineage);
    Q_EMIT m_document.changed();
    qCInfo(lcDocument) << "script id replaced" << (force ? "(forced)" : "");

    moveKeptUnderID(oldID, newID);

    if (writeNow) {
        // On a later turn: the caller may be building the window, and the writer may edit before then.
        ScreenplayDocument* document = &m_document;
        QMetaObject::invokeMethod(document, [this, document] {
            if (!canWriteIdentityNow())
                return;
            QCoro::connect(document->save(document->filePath(), document->fileType(),
                                          ScreenplayDocument::SaveOperation::Save),
                           document, [](const auto&) {
                               // A failed save leaves the new id in memory; the next successful save writes it.
                           });
        }, Qt::QueuedConnection);
    }
    return true;
}

void ScriptIdentity::adoptNewIdentity(const QString& id)
{
    QuirewellDocumentModel& model = m_document.m_model;
    const QString oldID = model.id;
    if (id == oldID)
        return;
    model.id = id;
    Q_EMIT m_document.changed();
    moveKeptUnderID(oldID, id);
}

void ScriptIdentity::moveKeptUnderID(const QString& oldID, const QString& newID)
{
    // The versions, writing history and Listen settings are kept under the script's id: they go with it.
    const ScreenplayDocumentServices& services = m_document.services();
    if (const auto& versions = services.stores.versions)
        versions->moveVersions(oldID, newID);
    if (const auto& history = services.identity.writingHistory)
        history->moveHistory(oldID, newID);
    if (const auto& listen = services.identity.listenSettings)
        listen->moveSaved(oldID, newID);
}
