/*
 * Serves the signed-in routes for studio voices, spoken chunks and the account's switch, and the
 * test control that steers them. Handlers share one record per user, created with the default
 * values the first time that user is looked up. A chunk passes its checks in a fixed order: the
 * account's switch, the script's mark, the shape of the body, the allowance. Only then is it
 * spoken, charged and answered. The control call writes the same records and marks directly, so a
 * test can bring about a refusal without using up an allowance first.
 */
#include "Listen.h"

#include "Auth.h"
#include "ListenSpeech.h"
#include "Requests.h"
#include "Router.h"

#include <QJsonArray>
#include <QJsonDocument>

Listen::Listen(Auth& auth)
    : m_auth(auth)
{}

// The handlers capture this object, so it has to live as long as the router can still dispatch to
// them.
void Listen::addRoutes(Router& router)
{
    using Args = const QStringList&;
    m_auth.addSignedIn(router, "GET", QStringLiteral("/api/listen/voices"),
                       [this](const Call&, Args, const QString& userId) { return voices(userId); });
    m_auth.addSignedIn(router, "POST", QStringLiteral("/api/listen/chunk"),
                       [this](const Call& call, Args, const QString& userId) { return chunk(call, userId); });
    m_auth.addSignedIn(router, "GET", QStringLiteral("/api/account/listen-and-analysis"),
                       [this](const Call&, Args, const QString& userId) { return setting(userId); });
    m_auth.addSignedIn(router, "PUT", QStringLiteral("/api/account/listen-and-analysis"),
                       [this](const Call& call, Args, const QString& userId) { return setSetting(call, userId); });
}

Answer Listen::voices(const QString& userId)
{
    // Indexing the hash adds a default account for an unknown user, so a first visit shows 100,000
    // included and 0 used.
    const Account& account = m_accounts[userId];
    QJsonArray voices;
    for (const ListenSpeech::Offered& voice : ListenSpeech::offered()) {
        voices.append(QJsonObject{{QStringLiteral("voiceId"), voice.voiceId},
                                  {QStringLiteral("name"), voice.name},
                                  {QStringLiteral("description"), QStringLiteral("A studio voice")},
                                  {QStringLiteral("gender"), voice.gender},
                                  {QStringLiteral("accent"), voice.accent}});
    }
    // Used can exceed included when the test control sets a negative remainder: a remainder of -5
    // stores 100,005 used. The floor keeps the reported remainder at 0.
    const QJsonObject allowance{{QStringLiteral("included"), account.included},
                                {QStringLiteral("used"), account.used},
                                {QStringLiteral("remaining"), qMax<qint64>(0, account.included - account.used)}};
    return Answer::json(200,
                        QJsonObject{{QStringLiteral("voices"), voices},
                                    {QStringLiteral("allowance"), allowance},
                                    {QStringLiteral("performance"), QStringLiteral("reference-1")}});
}

Answer Listen::chunk(const Call& call, const QString& userId)
{
    // The reference points into the hash and is written to after synthesis, so nothing in between
    // may insert another account: a rehash would leave it dangling.
    Account& account = m_accounts[userId];
    if (!account.enabled)
        return Answer::error(403, QStringLiteral("listen_and_analysis_off"),
                             QStringLiteral("Listen and Analysis are off for this account."));
    const QJsonObject body = bodyOf(call);
    const QString documentId = body.value(QStringLiteral("documentId")).toString();
    // The mark applies only when the client names the script; a chunk without a documentId is
    // judged by the account's switch alone.
    if (!documentId.isEmpty() && m_offShared.contains(documentId))
        return Answer::error(403, QStringLiteral("listen_and_analysis_off_shared"),
                             QStringLiteral("Listen and Analysis are off for this script."));
    const QJsonObject chunk = body.value(QStringLiteral("chunk")).toObject();
    const QJsonArray inputs = chunk.value(QStringLiteral("inputs")).toArray();
    if (body.value(QStringLiteral("delivery")).toString() != QLatin1String("inline") || inputs.isEmpty())
        return Answer::error(400, QStringLiteral("bad_request"), QStringLiteral("A chunk needs inputs."));
    QList<ListenSpeech::Line> lines;
    qint64 characters = 0;
    // An input that is not an object, or has no text, still becomes a line with empty text.
    // Skipping it would shift the later indexes, and the inputIndex of each segment must match the
    // client's own array.
    for (const QJsonValue& input : inputs) {
        const QJsonObject line = input.toObject();
        const QString text = line.value(QStringLiteral("text")).toString();
        // Counts UTF-16 code units, so "é" as one code point costs 1 and an emoji outside the
        // basic plane costs 2.
        characters += text.size();
        lines.append({line.value(QStringLiteral("voiceId")).toString(), text});
    }
    // The chunk is taken whole or not at all. With 99,990 used, 10 more characters reach exactly
    // 100,000 and pass, while 11 are refused. Checking here also spares the synthesis of a chunk
    // that can't be paid for.
    if (account.used + characters > account.included)
        return Answer::error(402, QStringLiteral("listen_allowance_used"),
                             QStringLiteral("You've used this month's listening."));
    const std::optional<ListenSpeech::Spoken> spoken = ListenSpeech::speak(lines);
    if (!spoken)
        return Answer::error(500, QStringLiteral("speech_failed"), QStringLiteral("The chunk could not be performed."));
    // Charged only once the speech exists, so a failed chunk costs nothing.
    account.used += characters;
    QJsonArray segments;
    for (const ListenSpeech::Spoken::Segment& segment : spoken->segments)
        segments.append(QJsonObject{{QStringLiteral("inputIndex"), segment.inputIndex},
                                    {QStringLiteral("start"), segment.start},
                                    {QStringLiteral("end"), segment.end}});
    return Answer::json(200,
                        QJsonObject{{QStringLiteral("audio"), QString::fromLatin1(spoken->mp3.toBase64())},
                                    {QStringLiteral("duration"), spoken->duration},
                                    {QStringLiteral("segments"), segments}});
}

Answer Listen::setting(const QString& userId)
{
    return Answer::json(200, QJsonObject{{QStringLiteral("enabled"), m_accounts[userId].enabled}});
}

Answer Listen::setSetting(const Call& call, const QString& userId)
{
    const QJsonValue enabled = bodyOf(call).value(QStringLiteral("enabled"));
    // Only a real JSON boolean is accepted. Without this check a missing value, null or "true"
    // would go through toBool() and quietly switch the account off.
    if (!enabled.isBool())
        return Answer::error(400, QStringLiteral("bad_request"), QStringLiteral("\"enabled\" must be true or false."));
    m_accounts[userId].enabled = enabled.toBool();
    return setting(userId);
}

// The script's mark belongs to no user, so it is set even when no userId is given; the account
// fields need one. The control call can add marks but not take them back.
Answer Listen::control(const Call& call)
{
    const QJsonObject body = bodyOf(call);
    const QString userId = body.value(QStringLiteral("userId")).toString();
    if (body.contains(QStringLiteral("offSharedDocument")))
        m_offShared.insert(body.value(QStringLiteral("offSharedDocument")).toString());
    if (!userId.isEmpty()) {
        Account& account = m_accounts[userId];
        // The allowance itself stays as it is and the use is worked out backwards: a remainder of
        // 10 stores 99,990 used, so a chunk of 11 characters is then refused.
        if (body.contains(QStringLiteral("remaining")))
            account.used = account.included - body.value(QStringLiteral("remaining")).toInteger();
        if (body.contains(QStringLiteral("enabled")))
            account.enabled = body.value(QStringLiteral("enabled")).toBool();
    }
    return Answer::noContent();
}
