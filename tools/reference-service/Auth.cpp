/*
 * Signs a computer in through a browser and answers whose token a request carries. A device_codes
 * row carries the flow: deviceCode creates it as "pending", the browser form turns it to
 * "approved" or "denied", and deviceToken turns an approved one to "issued" while storing a token.
 * The device finds the row by the digest of its device code, the browser by the user code. From
 * then on userFor maps the bearer token to a user id, on which addSignedIn, me and signOut rely,
 * until sign-out marks the token revoked. Expiry and polling are measured with the service's
 * clock.
 */
#include "Auth.h"

#include "Router.h"
#include "ServiceClock.h"
#include "Store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

namespace {

const QString deviceGrant = QStringLiteral("urn:ietf:params:oauth:grant-type:device_code");

// The count must be a multiple of four: the buffer starts uninitialized and is filled in whole
// 32-bit words. The result is URL-safe text without padding, so 32 bytes give 43 characters and 16
// bytes give 22.
QString randomText(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Eight letters from an alphabet without look-alikes, shown as "ABCD-EFGH".
QString newUserCode()
{
    static const char alphabet[] = "BCDFGHJKLMNPQRSTVWXZ";
    QString code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            code += QLatin1Char('-');
        // sizeof counts the closing zero byte, hence the minus one; bounded excludes its upper
        // limit, so the index runs from 0 to 19 over the 20 letters.
        code += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    }
    return code;
}

// Device codes and access tokens are stored as this hex digest, and a presented one is hashed
// again to find its row. Changing the hash or the encoding would orphan all stored rows.
QString digest(const QString& secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A body that is not a JSON object gives an empty object. Its fields then read as empty strings,
// which the callers' own checks turn into OAuth errors.
QJsonObject jsonBody(const Call& call)
{
    return QJsonDocument::fromJson(call.body).object();
}

// A form posted by the verification page; "+" stands for a space there.
QUrlQuery formBody(const Call& call)
{
    QByteArray body = call.body;
    // This must come before decoding: a real plus sign arrives as "%2B" and is untouched here, so
    // "a+b%2Bc" reads as "a b+c".
    body.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(body));
}

// The title is escaped here but the content is inserted as markup, so callers must escape any
// outside text in it. Both go in with one arg call, so a "%2" within the title is not taken for a
// placeholder.
QString page(const QString& title, const QString& content)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font-family:sans-serif;max-width:28em;margin:3em auto}"
                          "label{display:block;margin:.8em 0}input{width:100%}"
                          "button{margin-right:1em}</style></head><body><h1>%1</h1>%2</body></html>")
        .arg(title.toHtmlEscaped(), content);
}

Answer message(int status, const QString& title, const QString& text)
{
    return Answer::html(status, page(title, QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped())));
}

} // namespace

Auth::Auth(Store& store, const ServiceClock& clock)
    : m_store(store)
    , m_clock(clock)
{}

void Auth::addRoutes(Router& router)
{
    router.add("POST", QStringLiteral("/api/auth/device/code"), [this](const Call& c, auto&) { return deviceCode(c); });
    router.add("POST", QStringLiteral("/api/auth/device/token"),
               [this](const Call& c, auto&) { return deviceToken(c); });
    router.add("GET", QStringLiteral("/device"), [this](const Call& c, auto&) { return verificationPage(c); });
    router.add("POST", QStringLiteral("/device"), [this](const Call& c, auto&) { return verificationAnswer(c); });
    router.add("GET", QStringLiteral("/api/account/me"), [this](const Call& c, auto&) { return me(c); });
    router.add("POST", QStringLiteral("/api/auth/sign-out"), [this](const Call& c, auto&) { return signOut(c); });
}

// The token is looked up on each request, not once at registration, so a sign-out takes effect
// with the next call. The handler can count on a user id that is not empty.
void Auth::addSignedIn(Router& router, const QByteArray& method, const QString& path, UserHandler handler)
{
    router.add(method, path, [this, handler = std::move(handler)](const Call& call, const QStringList& args) {
        const QString userId = userFor(call);
        if (userId.isEmpty())
            return unauthorized();
        return handler(call, args, userId);
    });
}

QString Auth::userFor(const Call& call)
{
    const QString token = call.bearerToken();
    if (token.isEmpty())
        return {};
    return m_store
        .value(QStringLiteral("SELECT user_id FROM tokens WHERE token_hash = ? AND revoked = 0"), {digest(token)})
        .toString();
}

// Both values are in seconds. Each device code stores its own expiry and interval, so codes
// already handed out keep theirs.
void Auth::setDeviceTiming(int expiresIn, int interval)
{
    m_expiresIn = expiresIn;
    m_interval = interval;
}

Answer Auth::deviceCode(const Call& call)
{
    if (jsonBody(call).value(QStringLiteral("client_id")).toString().isEmpty())
        return Answer::oauthError(QStringLiteral("invalid_request"), QStringLiteral("client_id is missing."));

    // The plain device code appears only in this answer; the row keeps its digest, so it cannot be
    // read back later.
    const QString deviceCode = randomText(32);
    QString userCode;
    // The browser's lookups and updates go by user code alone, so it must be unique among all
    // stored rows, whatever their state or age.
    for (;;) {
        userCode = newUserCode();
        if (!m_store.value(QStringLiteral("SELECT 1 FROM device_codes WHERE user_code = ?"), {userCode}).isValid())
            break;
    }
    // The expiry is stored as a point in milliseconds: with the default 600 seconds it lies 600000
    // ms after now. The form token is made once per code and stays the same each time the page is
    // shown.
    m_store.run(
        QStringLiteral("INSERT INTO device_codes (code_hash, user_code, expires_at, interval, state, form_token)"
                       " VALUES (?, ?, ?, ?, 'pending', ?)"),
        {digest(deviceCode), userCode, m_clock.nowMs() + qint64(m_expiresIn) * 1000, m_interval, randomText(16)});

    const QString verificationUri = call.baseUrl + QStringLiteral("/device");
    return Answer::json(200,
                        QJsonObject{
                            {QStringLiteral("device_code"), deviceCode},
                            {QStringLiteral("user_code"), userCode},
                            {QStringLiteral("verification_uri"), verificationUri},
                            {QStringLiteral("verification_uri_complete"),
                             QString(verificationUri + QStringLiteral("?user_code=") + userCode)},
                            {QStringLiteral("expires_in"), m_expiresIn},
                            {QStringLiteral("interval"), m_interval},
                        });
}

Answer Auth::deviceToken(const Call& call)
{
    const QJsonObject body = jsonBody(call);
    if (body.value(QStringLiteral("grant_type")).toString() != deviceGrant)
        return Answer::oauthError(QStringLiteral("unsupported_grant_type"),
                                  QStringLiteral("Use the device code grant."));
    // A missing device code is hashed as an empty string and ends as an unknown one below.
    const QString hash = digest(body.value(QStringLiteral("device_code")).toString());

    QSqlQuery row = m_store.run(
        QStringLiteral("SELECT expires_at, interval, last_poll, state, user_id FROM device_codes WHERE code_hash = ?"),
        {hash});
    if (!row.next())
        return Answer::oauthError(QStringLiteral("invalid_grant"), QStringLiteral("Unknown device code."));
    const qint64 expiresAt = row.value(0).toLongLong();
    const int interval = row.value(1).toInt();
    const QVariant lastPoll = row.value(2);
    const QString state = row.value(3).toString();
    const QString userId = row.value(4).toString();
    const qint64 now = m_clock.nowMs();

    // The final states are tested before the expiry, so a used or denied code keeps its own error
    // even after its time has run out. An approved code that was not collected in time does
    // expire.
    if (state == QLatin1String("issued"))
        return Answer::oauthError(QStringLiteral("invalid_grant"),
                                  QStringLiteral("This device code was already used."));
    if (state == QLatin1String("denied"))
        return Answer::oauthError(QStringLiteral("access_denied"), QStringLiteral("Sign-in was denied."));
    if (now >= expiresAt)
        return Answer::oauthError(QStringLiteral("expired_token"), QStringLiteral("The device code expired."));
    // A poll that comes too early also raises this code's interval for good. With an interval of 5
    // and a last poll at 0 ms, a poll at 3000 ms stores interval 10 and last poll 3000, so the
    // next is accepted from 13000 ms. The first poll has no predecessor and is never too early.
    if (!lastPoll.isNull() && now - lastPoll.toLongLong() < qint64(interval) * 1000) {
        m_store.run(QStringLiteral("UPDATE device_codes SET last_poll = ?, interval = ? WHERE code_hash = ?"),
                    {now, interval + 5, hash});
        return Answer::oauthError(QStringLiteral("slow_down"), QStringLiteral("Poll less often."));
    }
    m_store.run(QStringLiteral("UPDATE device_codes SET last_poll = ? WHERE code_hash = ?"), {now, hash});
    if (state == QLatin1String("pending"))
        return Answer::oauthError(QStringLiteral("authorization_pending"), QStringLiteral("Waiting for approval."));

    // Approved: hand out exactly one token.
    const QString token = randomText(32);
    // Both writes belong in one transaction: a code marked issued without a stored token would
    // leave the device unable to sign in, and a token stored with the code still approved would
    // let it fetch another.
    m_store.begin();
    m_store.run(QStringLiteral("UPDATE device_codes SET state = 'issued' WHERE code_hash = ?"), {hash});
    m_store.run(QStringLiteral("INSERT INTO tokens (token_hash, user_id) VALUES (?, ?)"), {digest(token), userId});
    m_store.commit();
    return Answer::json(
        200,
        QJsonObject{{QStringLiteral("access_token"), token}, {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
}

Answer Auth::verificationPage(const Call& call)
{
    const QString userCode = call.queryValue(QStringLiteral("user_code"));
    QSqlQuery row = m_store.run(
        QStringLiteral("SELECT expires_at, state, form_token FROM device_codes WHERE user_code = ?"), {userCode});
    // next() must come first, as it moves to the row whose values the other tests read. Unknown,
    // settled and expired codes get the same page, so it does not tell which applied.
    if (!row.next() || row.value(1).toString() != QLatin1String("pending")
        || m_clock.nowMs() >= row.value(0).toLongLong())
        return message(404, QStringLiteral("Unknown code"),
                       QStringLiteral("This sign-in code is unknown, used or expired."));

    const QString form =
        QStringLiteral("<p>Sign in a computer showing the code <strong>%1</strong>.</p>"
                       "<form method=\"post\" action=\"/device\">"
                       "<input type=\"hidden\" name=\"user_code\" value=\"%1\">"
                       "<input type=\"hidden\" name=\"form_token\" value=\"%2\">"
                       "<label>Name <input name=\"name\" autocomplete=\"name\"></label>"
                       "<label>E-mail <input name=\"email\" type=\"email\" autocomplete=\"email\"></label>"
                       "<button name=\"action\" value=\"approve\">Approve</button>"
                       "<button name=\"action\" value=\"deny\">Deny</button></form>");
    return Answer::html(200,
                        page(QStringLiteral("Sign in to Quirewell"),
                             form.arg(userCode.toHtmlEscaped(), row.value(2).toString().toHtmlEscaped())));
}

Answer Auth::verificationAnswer(const Call& call)
{
    const QUrlQuery form = formBody(call);
    // Fields are decoded and trimmed, and a missing one reads as empty, so a name made of spaces
    // counts as missing.
    const auto field = [&](const char* key) {
        return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).trimmed();
    };
    const QString userCode = field("user_code");
    QSqlQuery row = m_store.run(
        QStringLiteral("SELECT expires_at, state, form_token FROM device_codes WHERE user_code = ?"), {userCode});
    // The form token stops another site from posting an approval the writer never saw.
    if (!row.next() || row.value(1).toString() != QLatin1String("pending")
        || m_clock.nowMs() >= row.value(0).toLongLong() || row.value(2).toString() != field("form_token"))
        return message(404, QStringLiteral("Unknown code"),
                       QStringLiteral("This sign-in code is unknown, used or expired."));

    // Denying is settled before the name and address are looked at, so it works with both left
    // blank.
    if (field("action") == QLatin1String("deny")) {
        m_store.run(QStringLiteral("UPDATE device_codes SET state = 'denied' WHERE user_code = ?"), {userCode});
        return message(200, QStringLiteral("Sign-in denied"), QStringLiteral("You can close this page."));
    }
    const QString name = field("name");
    const QString email = field("email");
    // A failed check leaves the code pending, so the writer can go back and send the form again
    // until it expires.
    if (field("action") != QLatin1String("approve") || name.isEmpty() || !email.contains(QLatin1Char('@')))
        return message(400, QStringLiteral("Sign in to Quirewell"),
                       QStringLiteral("Enter a name and an e-mail address."));

    // The e-mail address identifies the account: a known one keeps its user id and takes the newly
    // entered name, a new one gets a fresh id. The user and the approval are committed together,
    // so deviceToken finds the user id once it sees "approved".
    m_store.begin();
    QString userId = m_store.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email}).toString();
    if (userId.isEmpty()) {
        userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_store.run(QStringLiteral("INSERT INTO users (id, email, name) VALUES (?, ?, ?)"), {userId, email, name});
    } else {
        m_store.run(QStringLiteral("UPDATE users SET name = ? WHERE id = ?"), {name, userId});
    }
    m_store.run(QStringLiteral("UPDATE device_codes SET state = 'approved', user_id = ? WHERE user_code = ?"),
                {userId, userCode});
    m_store.commit();
    return message(200, QStringLiteral("Signed in"),
                   QStringLiteral("You can close this page and return to Quirewell."));
}

// Without a valid token the query runs with an empty id, but its result is ignored because the id
// is tested first. A valid token whose user row is gone is also answered 401.
Answer Auth::me(const Call& call)
{
    const QString userId = userFor(call);
    QSqlQuery row = m_store.run(QStringLiteral("SELECT email, name FROM users WHERE id = ?"), {userId});
    if (userId.isEmpty() || !row.next())
        return unauthorized();
    return Answer::json(200,
                        QJsonObject{{QStringLiteral("userId"), userId},
                                    {QStringLiteral("email"), row.value(0).toString()},
                                    {QStringLiteral("name"), row.value(1).toString()}});
}

// Only the token of this request is revoked; the user's other computers stay signed in. The row
// remains, and userFor skips it by its flag.
Answer Auth::signOut(const Call& call)
{
    if (userFor(call).isEmpty())
        return unauthorized();
    m_store.run(QStringLiteral("UPDATE tokens SET revoked = 1 WHERE token_hash = ?"), {digest(call.bearerToken())});
    return Answer::noContent();
}
