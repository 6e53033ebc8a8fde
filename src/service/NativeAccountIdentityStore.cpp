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
    , m_now(std::move(now))
{}

QCoro::Task<std::expected<NativeSignedInAccount, NativeAnyError>> NativeAccountIdentityStore::identity(QString token)
{
    const std::shared_ptr<NativeAccessAPI> api = m_api;
    auto request = api->accountIdentity(std::move(token));
    auto account = co_await request;
    if (account) {
        QMutexLocker lock(&m_mutex);
        m_fetchedAt = m_now();
    }
    co_return account;
}

std::expected<std::optional<NativeSignedInAccount>, NativeAnyError> NativeAccountIdentityStore::kept()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // nothing kept (or nothing readable): launch shows no account
    const QJsonObject object = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    NativeSignedInAccount account{object.value(userIdKey).toString(), object.value(emailKey).toString(),
                                  object.value(nameKey).toString()};
    const QDateTime fetchedAt = QDateTime::fromString(object.value(fetchedAtKey).toString(), Qt::ISODateWithMs);
    if (account.userId.isEmpty()) {
        qCWarning(lcService) << "the kept account identity is unreadable; it is ignored";
        return std::nullopt;
    }
    QMutexLocker lock(&m_mutex);
    // An unreadable time counts as long ago: the identity is checked at once.
    m_fetchedAt = fetchedAt.isValid() ? fetchedAt : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return account;
}

void NativeAccountIdentityStore::keep(const NativeSignedInAccount& account)
{
    QDateTime fetchedAt;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_fetchedAt)
            m_fetchedAt = m_now();
        fetchedAt = *m_fetchedAt;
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
        QMutexLocker lock(&m_mutex);
        m_fetchedAt.reset();
    }
    if (QFile::exists(m_path) && !QFile::remove(m_path))
        qCWarning(lcService) << "could not remove the kept account identity";
}

bool NativeAccountIdentityStore::isDueForRefresh() const
{
    QMutexLocker lock(&m_mutex);
    return m_fetchedAt && m_now() >= m_fetchedAt->addSecs(refreshAfterSeconds);
}
