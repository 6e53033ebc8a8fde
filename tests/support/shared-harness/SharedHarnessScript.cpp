/*
 * Puts a script at the service and shares it in its owner's name, without a window or an open
 * session. The lines are chosen first, then the private save, the identity key and the first share
 * follow in turn, each needing the one before. The first step that fails ends the run with a text
 * saying which it was.
 */
#include "SharedHarnessScript.h"

#include "crypto/E2EERandom.h"
#include "shared_keys/NativeFirstShare.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "service/NativeCloudAPIClient.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// The private script as an earlier save left it at the service: revision 1.
QCoro::Task<bool> savePrivateScript(const SharedHarnessOptions& options)
{
    QNetworkAccessManager network;
    QUrl url = options.service;
    url.setPath(u"/api/documents/"_s + options.documentId);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("Authorization", "Bearer " + options.token.toUtf8());
    // A null baseRevision goes with a first save. The three content fields are fixed words
    // whatever the script holds; its lines travel in the share request instead.
    const QJsonObject save{
        {u"baseRevision"_s, QJsonValue::Null}, {u"mutationId"_s, u"harness-1"_s}, {u"encVersion"_s, 1},
        {u"wrappedDek"_s, u"dek"_s},           {u"contentCt"_s, u"content"_s},    {u"metaCt"_s, u"meta"_s}};
    QNetworkReply* reply = network.put(request, QJsonDocument(save).toJson(QJsonDocument::Compact));
    co_await qCoro(reply).waitForFinished();
    // Without an HTTP answer the attribute is empty and toInt gives 0, so a failed connection
    // counts as a refusal.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    co_return status == 200 || status == 201;
}

// The lines of a script file: a JSON array of [type, text] pairs, ids from 1.
std::optional<QList<ScreenplayElement>> scriptLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll());
    if (!json.isArray())
        return std::nullopt;
    QList<ScreenplayElement> lines;
    // One bad entry rejects the whole file: an entry that is not an array converts to an empty one
    // and fails the size check. A field that is not a string becomes empty text. An empty outer
    // array is accepted and gives a script with no lines.
    for (const QJsonValue& pair : json.array()) {
        const QJsonArray fields = pair.toArray();
        if (fields.size() != 2)
            return std::nullopt;
        lines.append(ScreenplayElement(lines.size() + 1, fields[0].toString(), fields[1].toString()));
    }
    return lines;
}

} // namespace

// The options are held by reference and read again after the first wait, so the caller must keep
// them alive until the task ends.
QCoro::Task<std::expected<void, QString>> shareHarnessScript(const SharedHarnessOptions& options, QString ownerEmail)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(
        u"Harbour Lights"_s, QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
    // The same id names the private save's path, so the share applies to the document just saved.
    model.id = options.documentId;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR OFFICE - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain drums on the roof."_s),
                      ScreenplayElement(3, u"action"_s, u"Ida reads the letter again."_s)};
    if (!options.scriptFile.isEmpty()) {
        const auto lines = scriptLines(options.scriptFile);
        if (!lines)
            co_return std::unexpected(u"the script file does not read: "_s + options.scriptFile);
        model.elements = *lines;
    }
    auto saving = savePrivateScript(options);
    if (!co_await saving)
        co_return std::unexpected(u"the service refused the private script"_s);

    const auto api = std::make_shared<NativeCloudAPIClient>(options.service, nullptr, NativeCloudAPIClient::Reports{});
    const auto account = SharedHarnessSession::accountKey(options);
    // The same directory that SharedHarnessSession::store opens for this user id, so a later
    // session of the owner works over the same store.
    const auto store = std::make_shared<NativeSharedFileStore>(NativeSharedEngines::storeDirectory(options.userId));
    // Hands out a copy of the token, independent of the options reference.
    const NativeIdentityRequests::TokenProvider token =
        [token = options.token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return token; };
    NativeIdentityRequests requests;
    auto asking = requests.identity(options.userId, account, api, token, store);
    auto identity = co_await asking;
    if (!identity)
        co_return std::unexpected(u"the identity key did not come"_s);

    CloudFirstShare::Request request;
    request.document = model;
    request.userId = options.userId;
    request.email = ownerEmail;
    request.account = account;
    request.identity = {std::make_shared<const NativeIdentityKeyPair>(std::move(*identity))};
    // The revision the private save above created; the two have to agree.
    request.revision = 1;
    request.api = api;
    request.token = options.token;
    // No editor is open here, so there are no pending edits to send and the answer is idle at
    // once.
    request.flush = []() -> QCoro::Task<NativeFirstShareFlush> {
        co_return NativeFirstShareFlush::of(NativeFirstShareFlush::Kind::idle);
    };
    request.createKey = [] { return E2EERandom::bytes(48); };
    auto sharing = NativeFirstShare::run(std::move(request));
    const NativeFirstShareResult result = co_await sharing;
    // Any other outcome gives the same error text, without its cause.
    if (!std::holds_alternative<NativeFirstShareResult::Shared>(result.value))
        co_return std::unexpected(u"the first share did not go through"_s);
    co_return std::expected<void, QString>();
}
