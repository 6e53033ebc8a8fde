#include "document/ScriptIdentity.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocumentServices.h"
#include "document/ScriptPartHost.h"
#include "document/ScriptStorage.h"
#include "model/QuirewellDocumentModel.h"
#include "model/NativeDocumentIdentity.h"
#include "model/NativeDocumentLineage.h"

#include <QCoro/QCoroTask>
#include <QObject>

bool ScriptIdentity::canWriteIdentityNow() const
{
    return !m_host.isEdited() && !m_host.filePath().isEmpty() && !m_host.fileType().isEmpty();
}

bool ScriptIdentity::adoptRandomIdentityIfNeeded(bool force)
{
    const QuirewellDocumentModel& model = m_host.scriptModel();
    const QString oldID = model.id;
    if (NativeDocumentIdentity::isRandom(oldID))
        return false;
    // A cloud script's id is the cloud's own.
    if (!m_host.scriptStorage().mayChooseIdentity())
        return false;
    const std::shared_ptr<NativeDocumentLineage>& lineage = m_host.services().identity.lineage;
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
    m_host.setScriptID(newID);
    m_host.setScriptLineage(std::move(newLineage));
    qCInfo(lcDocument) << "script id replaced" << (force ? "(forced)" : "");

    moveKeptUnderID(oldID, newID);

    if (writeNow) {
        // On a later turn: the caller may be building the window, and the writer may edit before then.
        QObject* context = m_host.scriptContext();
        QMetaObject::invokeMethod(
            context,
            [this, context] {
                if (!canWriteIdentityNow())
                    return;
                QCoro::connect(m_host.save(m_host.filePath(), m_host.fileType(), SaveOperation::Save), context,
                               [](const auto&) {
                                   // A failed save leaves the new id in memory; the next successful save writes it.
                               });
            },
            Qt::QueuedConnection);
    }
    return true;
}

void ScriptIdentity::adoptNewIdentity(const QString& id)
{
    const QString oldID = m_host.scriptModel().id;
    if (id == oldID)
        return;
    m_host.setScriptID(id);
    moveKeptUnderID(oldID, id);
}

void ScriptIdentity::moveKeptUnderID(const QString& oldID, const QString& newID)
{
    // The versions, writing history and Listen settings are kept under the script's id: they go with it.
    const ScreenplayDocumentServices& services = m_host.services();
    if (const auto& versions = services.stores.versions)
        versions->moveVersions(oldID, newID);
    if (const auto& history = services.identity.writingHistory)
        history->moveHistory(oldID, newID);
    if (const auto& listen = services.identity.listenSettings)
        listen->moveSaved(oldID, newID);
}
