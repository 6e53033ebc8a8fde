#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <optional>

// Seals the copies that the recovery and version stores keep of a script that is sealed everywhere else on
// this computer (a private cloud script): its script file's bytes go to disk only in sealed form, and come
// back only while the key that sealed them is at hand. The application installs one over the account key
// of its cloud scripts; without one, nothing of such a script is kept. Called on the stores' queues, so
// any thread.
class ScreenplayCopySealing {
public:
    enum class OpenFailure {
        Locked,  // the key that opens it is not unlocked on this computer now: it opens once it is
        Damaged, // not a sealed copy, or one that fails its check
    };

    virtual ~ScreenplayCopySealing() = default;

    // The sealed form of the script file `script` of the script `documentID`; nothing while no key can seal
    // it (the caller then keeps nothing).
    virtual std::optional<QByteArray> seal(const QString& documentID, QByteArrayView script) const = 0;
    // The script file's bytes that `sealed` holds.
    virtual std::expected<QByteArray, OpenFailure> open(QByteArrayView sealed) const = 0;
};
