/*
 * Keeps the signed-in identity as a small JSON file, together with the time it was fetched.
 * identity() notes that time, keep() writes it beside the account, kept() brings both back at the
 * next launch and forget() drops them. The time is used from the main thread and the credential
 * queue, so it is read and changed only under the mutex in `m_fetched`.
 */
#include "service/NativeAccountIdentityStore.h"

#include "service/NativeAccessAPI.h"
#include "service/ServiceLog.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString userIdKey = QStringLiteral("userId");
const QString emailKey = QStringLiteral("email");
const QString nameKey = QStringLiteral("name");
const QString fetchedAtKey = QStringLiteral("fetchedAt");

} // namespace

QString NativeAccountIdentityStore::defaultPath()
{
    return applicationDataFolder() + QStringLiteral("/account.json");
}

NativeAccountIdentityStore::NativeAccountIdentityStore(QString path, std::shared_ptr<NativeAccessAPI> api,
                                                       std::function<QDateTime()> now)
    : m_path(std::move(path))
    , m_api(std::move(api))
    , m_fetched(std::make_shared<Fetched>(std::move(now)))
{}

QCoro::Task<std::expected<NativeSignedInAccount, NativeAnyError>> NativeAccountIdentityStore::identity(QString token)
{
    const std::shared_ptr<NativeAccessAPI> api = m_api;
    // Held weakly, and no member is used after the wait, so the store may go away during the
    // request. Only a successful answer sets the time.
    const std::weak_ptr<Fetched> fetched = m_fetched;
    auto request = api->accountIdentity(std::move(token));
    auto account = co_await request;
    if (const std::shared_ptr<Fetched> held = fetched.lock(); account && held) {
        QMutexLocker lock(&held->mutex);
        held->at = held->now();
    }
    co_return account;
}

std::expected<std::optional<NativeSignedInAccount>, NativeAnyError> NativeAccountIdentityStore::kept()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // nothing kept (or nothing readable): launch shows no account
    // Damaged or cut-off JSON gives an empty object, hence an empty user id, which the check below
    // turns into "nothing kept".
    const QJsonObject object = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    NativeSignedInAccount account{object.value(userIdKey).toString(), object.value(emailKey).toString(),
                                  object.value(nameKey).toString()};
    const QDateTime fetchedAt = QDateTime::fromString(object.value(fetchedAtKey).toString(), Qt::ISODateWithMs);
    if (account.userId.isEmpty()) {
        qCWarning(lcService) << "the kept account identity is unreadable; it is ignored";
        return std::nullopt;
    }
    QMutexLocker lock(&m_fetched->mutex);
    // An unreadable time counts as long ago: the identity is checked at once.
    m_fetched->at = fetchedAt.isValid() ? fetchedAt : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return account;
}

void NativeAccountIdentityStore::keep(const NativeSignedInAccount& account)
{
    QDateTime fetchedAt;
    {
        QMutexLocker lock(&m_fetched->mutex);
        // An identity kept with no known fetch time counts as fetched now.
        if (!m_fetched->at)
            m_fetched->at = m_fetched->now();
        // Copied out so that the lock is released before the disk write and isDueForRefresh() need
        // not wait for it.
        fetchedAt = *m_fetched->at;
    }
    const QJsonObject object{{userIdKey, account.userId},
                             {emailKey, account.email},
                             {nameKey, account.name},
                             {fetchedAtKey, fetchedAt.toUTC().toString(Qt::ISODateWithMs)}};
    if (auto written = writePrivateFile(m_path, QJsonDocument(object).toJson(QJsonDocument::Compact)); !written)
        qCWarning(lcService) << "could not keep the account identity:" << written.error().message();
}

void NativeAccountIdentityStore::forget()
{
    {
        QMutexLocker lock(&m_fetched->mutex);
        m_fetched->at.reset();
    }
    if (QFile::exists(m_path) && !QFile::remove(m_path))
        qCWarning(lcService) << "could not remove the kept account identity";
}

bool NativeAccountIdentityStore::isDueForRefresh() const
{
    QMutexLocker lock(&m_fetched->mutex);
    // With no time held nothing is due. An identity fetched at 10:00 becomes due at exactly 10:00
    // UTC the next day, 86,400 s later.
    return m_fetched->at && m_fetched->now() >= m_fetched->at->addSecs(refreshAfterSeconds);
}
