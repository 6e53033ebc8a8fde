#pragma once

#include "Answer.h"
#include "Call.h"

#include <QJsonObject>

#include <functional>
#include <optional>

class Auth;
class Router;
class ServiceClock;
class Store;

// The encryption account of each user: the account key's id and check value, the unlock methods with
// their wrapped keys, and device pairings. It keeps only what clients send (check values, wrapped keys,
// public keys, nonces and commitments, all opaque text) and never holds a key that opens anything.
// Enrolling a set-up account, or answering a pairing that was answered or has ended, is a conflict (409).
// Pairings end 600 s after they were made, on the service's clock.
class Encryption {
public:
    static constexpr qint64 pairingLifetimeMs = 600'000;

    Encryption(Store& store, const ServiceClock& clock, Auth& auth);

    void addRoutes(Router& router);

    // Puts a set-up account into another state ("migrating" while older scripts are readable), as the
    // service's own work would; 404 when the account isn't set up, 400 for an unknown state.
    Answer setState(const QJsonObject& request);
    // Marks a set-up account "encrypted" once none of its scripts is left in the clear; false when the
    // account isn't set up.
    bool finish(const QString& userId);
    // Whether the user has set up encryption (an account key's check value is held).
    bool isSetUp(const QString& userId);

private:
    using Handler = std::function<Answer(const Call&, const QStringList&, const QString& userId)>;
    void user(Router& router, const QByteArray& method, const QString& path, Handler handler);

    Answer account(const QString& userId);
    Answer enroll(const Call& call, const QString& userId);
    Answer addMethod(const Call& call, const QString& userId);
    Answer removeMethod(const QString& userId, const QString& methodId);
    Answer wrapped(const Call& call, const QString& userId, const QString& methodId);

    Answer requestPairing(const Call& call, const QString& userId);
    Answer pendingPairings(const QString& userId);
    Answer pairing(const QString& userId, const QString& id);
    Answer answerPairing(const Call& call, const QString& userId, const QString& id);
    Answer revealPairing(const Call& call, const QString& userId, const QString& id);
    Answer completePairing(const Call& call, const QString& userId, const QString& id);
    Answer declinePairing(const QString& userId, const QString& id);

    // A new method from an upload; nothing when the upload is incomplete for its kind.
    std::optional<QJsonObject> method(const QJsonObject& upload);
    void putMethod(const QString& userId, const QJsonObject& method);
    // The pairing as it stands now: one whose time is up has ended as "expired".
    std::optional<QJsonObject> currentPairing(const QString& userId, const QString& id);

    QString isoTime(qint64 ms) const;

    Store& m_store;
    const ServiceClock& m_clock;
    Auth& m_auth;
};
