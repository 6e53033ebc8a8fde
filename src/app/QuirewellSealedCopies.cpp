#include "app/QuirewellSealedCopies.h"

#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "cloud/stores/NativeLocalCopySealing.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"
#include "recovery/ScreenplayVersionStore.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QObject>
#include <QPointer>

namespace QuirewellSealedCopies {

const QString unkeptNotice =
    QStringLiteral("Changes to this script are not being kept on this computer: there is no key to seal a copy with. "
                   "Unlock your scripts or sign in again before you write more.");

namespace {

// A private cloud script: its copies here are sealed, or not kept.
bool sealedScript(const ScreenplayDocument& document)
{
    return document.storage() == NativeScriptStorage::Cloud && !document.sharedWindow()
        && !document.model().id.isEmpty();
}

// Draws the script's document key while the account key is held, and shows or clears the window's notice.
void follow(ScreenplayDocument& document, NativeLocalCopySealing& sealing)
{
    const bool kept =
        !sealedScript(document) || sealing.prepare(document.model().id) || sealing.canSeal(document.model().id);
    const std::optional<QString> shown = document.notices().storageNotice();
    if (!kept && shown != unkeptNotice)
        document.notices().setStorageNotice(unkeptNotice);
    else if (kept && shown == unkeptNotice)
        document.notices().setStorageNotice(std::nullopt);
}

void followDocuments(ScreenplayDocumentController& controller, const std::weak_ptr<NativeLocalCopySealing>& weak)
{
    const auto watch = [weak](ScreenplayDocument* document) {
        const QPointer<ScreenplayDocument> held(document);
        // A script becomes a cloud script, or gets its id, after it opened: its changes are looked at too
        // (an id also comes with a whole model, as Part::Other).
        const auto look = [held, weak] {
            if (const auto sealing = weak.lock(); sealing && held)
                follow(*held, *sealing);
        };
        QObject::connect(document, &ScreenplayDocument::changed, document, look);
        QObject::connect(document, &ScreenplayDocument::contentChanged, document, [look](const ScriptChange& change) {
            if (change.changes(ScriptChange::Part::Other))
                look();
        });
        if (const auto sealing = weak.lock())
            follow(*document, *sealing);
    };
    for (ScreenplayDocument* document : controller.documents())
        watch(document);
    QObject::connect(&controller, &ScreenplayDocumentController::documentAdded, &controller, watch);
}

} // namespace

std::shared_ptr<NativeLocalCopySealing> install(const ScreenplayStores& stores, NativeEncryptionController& encryption,
                                                ScreenplayRecoveryCoordinator* coordinator,
                                                QuirewellDocuments* documents)
{
    auto sealing = std::make_shared<NativeLocalCopySealing>();
    stores.versions->setSealing(sealing);
    stores.recovery->setSealing(sealing);
    const QPointer<NativeEncryptionController> held(&encryption);
    const QPointer<ScreenplayRecoveryCoordinator> offering(coordinator);
    const QPointer<QuirewellDocuments> open(documents);
    const std::weak_ptr<NativeLocalCopySealing> weak(sealing);
    auto followKey = [held, offering, open, weak] {
        const std::shared_ptr<NativeLocalCopySealing> current = weak.lock();
        if (!current || !held)
            return;
        const bool hadKey = current->hasKey();
        ScreenplayDocumentController* controller = open ? open->madeController() : nullptr;
        const QList<ScreenplayDocument*> scripts = controller ? controller->documents() : QList<ScreenplayDocument*>();
        // The open scripts' document keys are drawn under the key held until now, before it goes.
        for (ScreenplayDocument* document : scripts)
            if (sealedScript(*document))
                current->prepare(document->model().id);
        // The key the controller holds, also while it asks for an update or cannot reach the service: it
        // holds none that did not match the account.
        current->setKey(held->unlockKey());
        for (ScreenplayDocument* document : scripts)
            follow(*document, *current);
        // The key is in place before the copies that waited for it are looked at again.
        if (!hadKey && current->hasKey() && offering)
            offering->keyUnlocked();
    };
    QObject::connect(&encryption, &NativeEncryptionController::statusChanged, &encryption, followKey);
    followKey();
    if (documents) {
        if (ScreenplayDocumentController* made = documents->madeController())
            followDocuments(*made, weak);
        QObject::connect(documents, &QuirewellDocuments::controllerMade, documents,
                         [weak](ScreenplayDocumentController* next) { followDocuments(*next, weak); });
    }
    return sealing;
}

} // namespace QuirewellSealedCopies
