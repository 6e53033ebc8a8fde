#pragma once

#include "Answer.h"
#include "Call.h"
#include "Router.h"

#include <functional>

class ServiceClock;
class Store;

// Sign-in by device authorization (RFC 8628), the browser's verification page, the account's identity and
// sign-out.
class Auth {
public:
    Auth(Store& store, const ServiceClock& clock);

    void addRoutes(Router& router);

    // The user id of the call's bearer token, or empty when the token is missing, unknown or revoked.
    QString userFor(const Call& call);

    // A route for signed-in callers only: 401 without a valid bearer token, else the handler with the user id.
    using UserHandler = std::function<Answer(const Call&, const QStringList&, const QString& userId)>;
    void addSignedIn(Router& router, const QByteArray& method, const QString& path, UserHandler handler);

    // Lifetime and polling interval handed out with the next device codes.
    void setDeviceTiming(int expiresIn, int interval);

private:
    Answer deviceCode(const Call& call);
    Answer deviceToken(const Call& call);
    Answer verificationPage(const Call& call);
    Answer verificationAnswer(const Call& call);
    Answer me(const Call& call);
    Answer signOut(const Call& call);

    Store& m_store;
    const ServiceClock& m_clock;
    int m_expiresIn = 600;
    int m_interval = 5;
};
