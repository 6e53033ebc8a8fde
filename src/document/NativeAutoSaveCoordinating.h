#pragma once

#include "document/NativeAutoSaveAvailability.h"
#include "document/NativeScriptStorage.h"

#include <QObject>

#include <memory>

class ScreenplayDocument;

// What the script windows and the menus ask of the cloud sync coordinator about AutoSave. The cloud
// area's coordinator implements it and the application hands it to the windows; where there is none the
// signed-out one answers, which hides AutoSave everywhere and moves nothing. Main thread only.
class NativeAutoSaveCoordinating : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether AutoSave can be offered for a script stored as given.
    virtual NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage storage) const = 0;
    // Moves a script on this computer to the cloud, once the writer confirms; nothing for a script in the
    // cloud, a shared script, or while AutoSave is not available. The document publishes its new storage
    // when the move completes.
    virtual void turnOnAutoSave(ScreenplayDocument& document) = 0;
    // Moves a cloud script to a file on this computer, once the writer confirms; nothing for any other.
    virtual void turnOffAutoSave(ScreenplayDocument& document) = 0;

    // A coordinator for a computer with no account signed in: AutoSave hidden, nothing moves.
    static std::unique_ptr<NativeAutoSaveCoordinating> signedOut();

Q_SIGNALS:
    // The availability may have changed (sign-in, sign-out, the account key unlocked or locked).
    void availabilityChanged();
};
