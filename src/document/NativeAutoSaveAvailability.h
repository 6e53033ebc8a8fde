#pragma once

#include <QString>

// Whether AutoSave (a script living in the cloud and saving itself) can be offered now, as the cloud
// sync coordinator answers it.
struct NativeAutoSaveAvailability {
    enum class Kind {
        Hidden,      // the writer is not signed in: nothing about AutoSave is shown
        Unavailable, // shown but not usable; `message` says why
        Available,
    };

    Kind kind = Kind::Hidden;
    QString message;

    static NativeAutoSaveAvailability hidden() { return {}; }
    static NativeAutoSaveAvailability unavailable(QString message) { return {Kind::Unavailable, std::move(message)}; }
    static NativeAutoSaveAvailability available() { return {Kind::Available, {}}; }

    // The coordinator's two reasons.
    // No sign-in credential is stored on this computer.
    static QString signInMessage();
    // The account key is not unlocked on this computer.
    static QString unlockMessage();

    friend bool operator==(const NativeAutoSaveAvailability&, const NativeAutoSaveAvailability&) = default;
};
