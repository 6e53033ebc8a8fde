/*
 * Keeps for each user an account record, its ways to unlock, and the short-lived pairings that
 * hand the account's key to another device. Keys and wraps are stored as the text they came in,
 * checked for length but never opened. enroll() creates the account with its first method; adding
 * methods, setState() and finish() need that record. A pairing goes from pending to answered,
 * revealed and keyed, each step refusing any other state, and is read through currentPairing(),
 * which ends overdue ones. Documents relies on isSetUp() and finish().
 */
#include "Encryption.h"

#include "Auth.h"
#include "Requests.h"
#include "Router.h"
#include "ServiceClock.h"
#include "Store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

// An account is a single record per user, so it is read and written with {} where methods and
// pairings pass their id.
const QString kAccount = QStringLiteral("e2ee-account");
const QString kMethod = QStringLiteral("e2ee-method");
const QString kPairing = QStringLiteral("e2ee-pairing");

// Long enough for any key, wrap or envelope of a key; a bound on what one request may store.
constexpr qsizetype maxKeyText = 16 * 1024;

// A member that is present, text, not empty and of a sane length.
std::optional<QString> keyText(const QJsonObject& object, const char* key)
{
    // Answers nothing for missing, wrong type, empty and too long alike. The length is counted in
    // UTF-16 units: 16384 pass, 16385 don't.
    const QJsonValue value = object.value(k(key));
    if (!value.isString() || value.toString().isEmpty() || value.toString().size() > maxKeyText)
        return std::nullopt;
    return value.toString();
}

// Absent or null is fine; anything else must be sane text.
bool optionalText(const QJsonObject& object, const char* key)
{
    // Tells "not sent" from "sent but unusable". keyText() alone gives nothing for both, and a
    // malformed member would then be dropped in silence.
    const QJsonValue value = object.value(k(key));
    return value.isUndefined() || value.isNull() || keyText(object, key).has_value();
}

bool isTerminal(const QString& status)
{
    // A pairing in one of these states is over: it can't expire any more, isn't listed as pending
    // and can't be declined into another state.
    return status == QLatin1String("keyed") || status == QLatin1String("declined") || status == QLatin1String("expired")
        || status == QLatin1String("completed");
}

// What a client sees of a method: never its wrapped key, which is fetched one method at a time.
QJsonObject publicMethod(const QJsonObject& method)
{
    QJsonObject shown;
    // Names what may be shown, so a member added to the stored method stays hidden until it is
    // listed here. Members a method lacks, such as "prfSalt" of a recovery key, are left out.
    for (const char* key : {"id", "kind", "label", "createdAt", "credentialId", "prfSalt"}) {
        if (method.contains(k(key)))
            shown.insert(k(key), method.value(k(key)));
    }
    return shown;
}

QJsonObject publicPairing(const QJsonObject& pairing)
{
    QJsonObject shown;
    // "expiresAtMs" isn't among them: it is the service's own number for comparing times, and
    // clients get the same moment as text in "expiresAt". The wrapped key appears once the pairing
    // is keyed.
    for (const char* key : {"id", "commitment", "approverPublicKey", "requesterPublicKey", "nonce", "wrappedAmk",
                            "status", "expiresAt", "createdAt"}) {
        if (pairing.contains(k(key)))
            shown.insert(k(key), pairing.value(k(key)));
    }
    return shown;
}

Answer pairingAnswer(int status, const QJsonObject& pairing)
{
    return Answer::json(status, QJsonObject{{k("pairing"), publicPairing(pairing)}});
}

} // namespace

Encryption::Encryption(Store& store, const ServiceClock& clock, Auth& auth)
    : m_store(store)
    , m_clock(clock)
    , m_auth(auth)
{}

void Encryption::user(Router& router, const QByteArray& method, const QString& path, Handler handler)
{
    // Each route is added this way, so the handlers get the user id as an argument and work on
    // that user's records.
    m_auth.addSignedIn(router, method, path, std::move(handler));
}

void Encryption::addRoutes(Router& router)
{
    using Args = const QStringList&;
    const QString root = QStringLiteral("/api/encryption");
    // The handlers capture this, so the object has to outlive the router's use of them.
    user(router, "GET", root + QStringLiteral("/account"),
         [this](const Call&, Args, const QString& userId) { return account(userId); });
    user(router, "POST", root + QStringLiteral("/account"),
         [this](const Call& call, Args, const QString& userId) { return enroll(call, userId); });
    user(router, "POST", root + QStringLiteral("/methods"),
         [this](const Call& call, Args, const QString& userId) { return addMethod(call, userId); });
    user(router, "DELETE", root + QStringLiteral("/methods/{}"),
         [this](const Call&, Args args, const QString& userId) { return removeMethod(userId, args.first()); });
    user(router, "GET", root + QStringLiteral("/methods/{}/wrapped"),
         [this](const Call& call, Args args, const QString& userId) { return wrapped(call, userId, args.first()); });

    user(router, "POST", root + QStringLiteral("/pairings"),
         [this](const Call& call, Args, const QString& userId) { return requestPairing(call, userId); });
    // Before the pattern of one pairing, which would take "pending" for an id.
    user(router, "GET", root + QStringLiteral("/pairings/pending"),
         [this](const Call&, Args, const QString& userId) { return pendingPairings(userId); });
    user(router, "GET", root + QStringLiteral("/pairings/{}"),
         [this](const Call&, Args args, const QString& userId) { return pairing(userId, args.first()); });
    user(router, "POST", root + QStringLiteral("/pairings/{}/approve"),
         [this](const Call& call, Args args, const QString& userId) {
             return answerPairing(call, userId, args.first());
         });
    user(router, "POST", root + QStringLiteral("/pairings/{}/reveal"),
         [this](const Call& call, Args args, const QString& userId) {
             return revealPairing(call, userId, args.first());
         });
    user(router, "POST", root + QStringLiteral("/pairings/{}/key"),
         [this](const Call& call, Args args, const QString& userId) {
             return completePairing(call, userId, args.first());
         });
    user(router, "POST", root + QStringLiteral("/pairings/{}/decline"),
         [this](const Call&, Args args, const QString& userId) { return declinePairing(userId, args.first()); });
}

QString Encryption::isoTime(qint64 ms) const
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// ---- the account and its methods ------------------------------------------------------------------------

Answer Encryption::account(const QString& userId)
{
    // Without a record the state is "none" and the list of methods is empty. That is a normal 200
    // answer, not an error, so a client can ask before anything is set up.
    const auto stored = m_store.record(kAccount, userId, {});
    QJsonObject shown{{k("state"), stored ? stored->value(k("state")).toString() : k("none")}};
    QJsonArray methods;
    if (stored) {
        shown.insert(k("amkId"), stored->value(k("amkId")));
        shown.insert(k("amkCheck"), stored->value(k("amkCheck")));
        for (const QJsonObject& method : m_store.records(kMethod, userId))
            methods.append(publicMethod(method));
    }
    shown.insert(k("methods"), methods);
    return Answer::json(200, QJsonObject{{k("account"), shown}});
}

std::optional<QJsonObject> Encryption::method(const QJsonObject& upload)
{
    const QString kind = upload.value(k("kind")).toString();
    // A member that was sent but is unusable spoils the whole upload, even where the kind doesn't
    // need it: a recovery key with a number as "prfSalt" is refused.
    if (!optionalText(upload, "wrapped") || !optionalText(upload, "credentialId") || !optionalText(upload, "prfSalt"))
        return std::nullopt;
    const bool hasWrapped = keyText(upload, "wrapped").has_value();
    const bool hasPasskey = keyText(upload, "credentialId") && keyText(upload, "prfSalt");
    QString label;
    // Each kind has its own needs: a recovery key its wrapped key, a passkey also both the
    // credential id and the salt, "icloud" nothing more. An unknown kind is refused. The label is
    // set here, whatever the upload says.
    if (kind == QLatin1String("recovery-key") && hasWrapped)
        label = QStringLiteral("Recovery key");
    else if (kind == QLatin1String("passkey") && hasWrapped && hasPasskey)
        label = QStringLiteral("Passkey");
    else if (kind == QLatin1String("icloud"))
        label = QStringLiteral("iCloud Keychain");
    else
        return std::nullopt;

    // Id and time come from the service, so an upload can't choose an id and overwrite a method
    // that is already stored.
    QJsonObject method{{k("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {k("kind"), kind},
                       {k("label"), label},
                       {k("createdAt"), isoTime(m_clock.nowMs())}};
    // Copies whichever of these were sent, needed by the kind or not. Nothing is stored yet; that
    // is left to putMethod().
    for (const char* key : {"wrapped", "credentialId", "prfSalt"}) {
        if (const auto value = keyText(upload, key))
            method.insert(k(key), *value);
    }
    return method;
}

void Encryption::putMethod(const QString& userId, const QJsonObject& method)
{
    m_store.put(kMethod, userId, method.value(k("id")).toString(), method);
}

Answer Encryption::enroll(const Call& call, const QString& userId)
{
    const QJsonObject body = bodyOf(call);
    const auto amkId = keyText(body, "amkId");
    const auto amkCheck = keyText(body, "amkCheck");
    // A missing "method" reads as an empty object, has no known kind and so fails the test below
    // like any incomplete one.
    const auto first = method(body.value(k("method")).toObject());
    if (!amkId || !amkCheck || !first)
        return badRequest(QStringLiteral("The enrolment is incomplete."));
    // Enrolling again is refused, not merged: new values for "amkId" and "amkCheck" would no
    // longer fit the methods stored for the former key.
    if (m_store.record(kAccount, userId, {}))
        return conflict("already_enrolled", QStringLiteral("Encryption is already set up for this account."));
    // Account and first method are one step. An account alone would count as set up and refuse
    // another enrolment, yet offer no way to unlock it.
    m_store.begin();
    m_store.put(kAccount, userId, {},
                QJsonObject{{k("state"), k("encrypted")}, {k("amkId"), *amkId}, {k("amkCheck"), *amkCheck}});
    putMethod(userId, *first);
    m_store.commit();
    return Answer::json(201, QJsonObject{{k("method"), publicMethod(*first)}});
}

Answer Encryption::addMethod(const Call& call, const QString& userId)
{
    const auto added = method(bodyOf(call));
    if (!added)
        return badRequest(QStringLiteral("The method is incomplete."));
    // Methods hang on an account. Without this test a method could be stored for a user whose
    // account answers "none".
    if (!m_store.record(kAccount, userId, {}))
        return conflict("not_enrolled", QStringLiteral("Encryption isn't set up for this account."));
    putMethod(userId, *added);
    return Answer::json(201, QJsonObject{{k("method"), publicMethod(*added)}});
}

Answer Encryption::removeMethod(const QString& userId, const QString& methodId)
{
    // Looked up first, so an unknown id gives 404 even when one method is left; the count below is
    // then known to include the method to be removed.
    if (!m_store.record(kMethod, userId, methodId))
        return notFound(QStringLiteral("No such unlock method."));
    // The last way to unlock stays: without it the account's scripts could never be opened again.
    if (m_store.records(kMethod, userId).size() <= 1)
        return conflict("last_method", QStringLiteral("An account needs at least one way to unlock."));
    m_store.remove(kMethod, userId, methodId);
    return Answer::noContent();
}

Answer Encryption::wrapped(const Call& call, const QString& userId, const QString& methodId)
{
    // The one call that answers a wrapped key. A method stored without one, as "icloud" may be, is
    // answered like an unknown id.
    const auto method = m_store.record(kMethod, userId, methodId);
    if (!method || !method->value(k("wrapped")).isString())
        return notFound(QStringLiteral("No such unlock method."));
    // The query is optional, but when it is sent it has to match: a passkey's wrapped key isn't
    // given for another credential. A method without a credential id fails against any id that is
    // sent.
    if (call.query.hasQueryItem(k("credentialId"))
        && call.queryValue(k("credentialId")) != method->value(k("credentialId")).toString())
        return notFound(QStringLiteral("No such unlock method."));
    return Answer::json(200, QJsonObject{{k("wrapped"), method->value(k("wrapped"))}});
}

Answer Encryption::setState(const QJsonObject& request)
{
    const QString userId = request.value(k("userId")).toString();
    const QString state = request.value(k("state")).toString();
    // "none" can't be set, since it stands for having no record at all. "migrating" comes about
    // only here; enroll() and finish() both write "encrypted".
    if (state != QLatin1String("migrating") && state != QLatin1String("encrypted"))
        return badRequest(QStringLiteral("The state is \"migrating\" or \"encrypted\"."));
    auto account = m_store.record(kAccount, userId, {});
    if (!account)
        return notFound(QStringLiteral("Encryption isn't set up for this account."));
    account->insert(k("state"), state);
    m_store.put(kAccount, userId, {}, *account);
    return Answer::noContent();
}

bool Encryption::finish(const QString& userId)
{
    // Gives false only when there is no account, which finalize() turns into a 409. An account
    // that is encrypted already is written again and gives true, so a repeated call does no harm.
    auto account = m_store.record(kAccount, userId, {});
    if (!account)
        return false;
    account->insert(k("state"), k("encrypted"));
    m_store.put(kAccount, userId, {}, *account);
    return true;
}

bool Encryption::isSetUp(const QString& userId)
{
    // Asks for the record, not its state: an account that is still "migrating" counts as set up,
    // and so its scripts can be sealed by saving them.
    return m_store.record(kAccount, userId, {}).has_value();
}

// ---- device pairing -------------------------------------------------------------------------------------

std::optional<QJsonObject> Encryption::currentPairing(const QString& userId, const QString& id)
{
    // There is no timer for pairings: one that is overdue is marked when it is next read, and the
    // mark is stored. Callers therefore have to come through here before they look at the status.
    auto pairing = m_store.record(kPairing, userId, id);
    if (!pairing)
        return std::nullopt;
    const QString status = pairing->value(k("status")).toString();
    // The end itself is already too late: with "expiresAtMs" at 5000, a pairing is open at 4999
    // and expired at 5000. Finished states are left alone, so a keyed pairing can still be fetched
    // after its time.
    if (!isTerminal(status) && m_clock.nowMs() >= qint64(pairing->value(k("expiresAtMs")).toDouble())) {
        pairing->insert(k("status"), k("expired"));
        m_store.put(kPairing, userId, id, *pairing);
    }
    return pairing;
}

Answer Encryption::requestPairing(const Call& call, const QString& userId)
{
    const auto commitment = keyText(bodyOf(call), "commitment");
    if (!commitment)
        return badRequest(QStringLiteral("Send the commitment."));
    // Read once, so the text and the number describe the same end. The later steps don't prolong
    // it: all of them have to fit into the one lifetime.
    const qint64 now = m_clock.nowMs();
    const QJsonObject pairing{{k("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {k("commitment"), *commitment},
                              {k("status"), k("pending")},
                              {k("createdAt"), isoTime(now)},
                              {k("expiresAt"), isoTime(now + pairingLifetimeMs)},
                              {k("expiresAtMs"), double(now + pairingLifetimeMs)}};
    m_store.put(kPairing, userId, pairing.value(k("id")).toString(), pairing);
    return pairingAnswer(201, pairing);
}

Answer Encryption::pendingPairings(const QString& userId)
{
    QJsonArray open;
    // Each pairing is read again by its id so that overdue ones are marked and drop out. What is
    // left is every unfinished pairing, answered and revealed ones as well as those with status
    // "pending".
    for (const QJsonObject& stored : m_store.records(kPairing, userId)) {
        const auto pairing = currentPairing(userId, stored.value(k("id")).toString());
        if (pairing && !isTerminal(pairing->value(k("status")).toString()))
            open.append(publicPairing(*pairing));
    }
    return Answer::json(200, QJsonObject{{k("pairings"), open}});
}

Answer Encryption::pairing(const QString& userId, const QString& id)
{
    // Both devices can follow the exchange by asking here: each step below answers without
    // content, and what it stored shows up in this answer.
    const auto pairing = currentPairing(userId, id);
    if (!pairing)
        return notFound(QStringLiteral("No such pairing."));
    return pairingAnswer(200, *pairing);
}

Answer Encryption::answerPairing(const Call& call, const QString& userId, const QString& id)
{
    const auto key = keyText(bodyOf(call), "approverPublicKey");
    // Looked up before the body is judged, so an unknown pairing gives 404 even if the key is
    // missing too. The other steps keep the same order.
    auto pairing = currentPairing(userId, id);
    if (!pairing)
        return notFound(QStringLiteral("No such pairing."));
    if (!key)
        return badRequest(QStringLiteral("Send the approving device's public key."));
    // Only the first answer counts. A second one, even with the same key, gets 409, so the
    // approver's key can't change once the other device may have read it.
    if (pairing->value(k("status")).toString() != QLatin1String("pending"))
        return conflict("pairing_answered", QStringLiteral("This pairing was answered already or has ended."));
    pairing->insert(k("approverPublicKey"), *key);
    pairing->insert(k("status"), k("answered"));
    m_store.put(kPairing, userId, id, *pairing);
    return Answer::noContent();
}

Answer Encryption::revealPairing(const Call& call, const QString& userId, const QString& id)
{
    const QJsonObject body = bodyOf(call);
    const auto publicKey = keyText(body, "publicKey");
    const auto nonce = keyText(body, "nonce");
    auto pairing = currentPairing(userId, id);
    if (!pairing)
        return notFound(QStringLiteral("No such pairing."));
    if (!publicKey || !nonce)
        return badRequest(QStringLiteral("Send the public key and the nonce."));
    // The new device's key and nonce are taken only after the approver has answered. By then the
    // commitment has been stored since the start, so it can't be chosen to suit the approver's
    // key.
    if (pairing->value(k("status")).toString() != QLatin1String("answered"))
        return conflict("pairing_state", QStringLiteral("This pairing isn't waiting for the new device."));
    // All three go in with a single put, so a pairing that reads "revealed" has both the key and
    // the nonce.
    pairing->insert(k("requesterPublicKey"), *publicKey);
    pairing->insert(k("nonce"), *nonce);
    pairing->insert(k("status"), k("revealed"));
    m_store.put(kPairing, userId, id, *pairing);
    return Answer::noContent();
}

Answer Encryption::completePairing(const Call& call, const QString& userId, const QString& id)
{
    const auto wrappedAmk = keyText(bodyOf(call), "wrappedAmk");
    auto pairing = currentPairing(userId, id);
    if (!pairing)
        return notFound(QStringLiteral("No such pairing."));
    if (!wrappedAmk)
        return badRequest(QStringLiteral("Send the wrapped key."));
    // The wrapped key is accepted only once the requester's public key is stored. An earlier
    // attempt, or a second one after "keyed", is a conflict.
    if (pairing->value(k("status")).toString() != QLatin1String("revealed"))
        return conflict("pairing_state", QStringLiteral("This pairing isn't waiting for the key."));
    pairing->insert(k("wrappedAmk"), *wrappedAmk);
    // "keyed" ends the pairing: from now on it neither expires nor can be declined, and the
    // waiting device finds the wrapped key in it.
    pairing->insert(k("status"), k("keyed"));
    m_store.put(kPairing, userId, id, *pairing);
    return Answer::noContent();
}

Answer Encryption::declinePairing(const QString& userId, const QString& id)
{
    auto pairing = currentPairing(userId, id);
    if (!pairing)
        return notFound(QStringLiteral("No such pairing."));
    const QString status = pairing->value(k("status")).toString();
    // Declining twice is answered like the first time, so a repeated request isn't an error. This
    // has to come before the next test, because "declined" is itself a finished state.
    if (status == QLatin1String("declined"))
        return Answer::noContent();
    // A pairing that is keyed or expired keeps its state. One that is pending, answered or
    // revealed can still be declined, by whichever of the user's devices asks.
    if (isTerminal(status))
        return conflict("pairing_ended", QStringLiteral("This pairing has ended."));
    pairing->insert(k("status"), k("declined"));
    m_store.put(kPairing, userId, id, *pairing);
    return Answer::noContent();
}
