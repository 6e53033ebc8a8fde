#pragma once

#include "service/NativeAccountIdentitySource.h"

#include <QDateTime>
#include <QMutex>

#include <functional>
#include <memory>

class NativeAccessAPI;

// The account identity source of the application: the service's answer to "/api/account/me" for a
// token, kept in a private file of the data folder (no secret in it) and due for a refresh 24 hours
// after it was fetched.
class NativeAccountIdentityStore final : public NativeAccountIdentitySource {
public:
    static constexpr qint64 refreshAfterSeconds = 24 * 60 * 60;

    // The file in the application's data folder.
    static QString defaultPath();

    NativeAccountIdentityStore(QString path, std::shared_ptr<NativeAccessAPI> api, std::function<QDateTime()> now);

    QCoro::Task<std::expected<NativeSignedInAccount, NativeAnyError>> identity(QString token) override;
    std::expected<std::optional<NativeSignedInAccount>, NativeAnyError> kept() override;
    void keep(const NativeSignedInAccount& account) override;
    void forget() override;
    bool isDueForRefresh() const override;

private:
    // When the identity held now was fetched, on the store's clock. A fetch still at the service when the
    // store goes notes its time only while the store is there.
    struct Fetched {
        std::function<QDateTime()> now;
        QMutex mutex;
        std::optional<QDateTime> at;
    };

    const QString m_path;
    const std::shared_ptr<NativeAccessAPI> m_api;
    const std::shared_ptr<Fetched> m_fetched;
};
