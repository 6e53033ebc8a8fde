#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QUrl>

// An Ed25519 key pair made for one test, signing as the release process would.
class UpdateSigningKey {
public:
    UpdateSigningKey();
    ~UpdateSigningKey();
    UpdateSigningKey(const UpdateSigningKey&) = delete;
    UpdateSigningKey& operator=(const UpdateSigningKey&) = delete;

    // Base64 of the raw public key, as the information resource holds it.
    QString publicKeyText() const;
    QByteArray sign(const QByteArray& message) const;
    // A feed document: the signature line of `json`, then `json`.
    QByteArray signedFeed(const QByteArray& json) const;

private:
    struct evp_pkey_st* m_key = nullptr;
};

// The JSON of a feed announcing `version`, whose package is `package` at `url`, signed by `signer`.
QByteArray feedJson(const QString& version, const QUrl& url, const QByteArray& package, const UpdateSigningKey& signer,
                    const QString& notes = {});

// An https server on the loopback interface with a certificate made at run time: it answers GET requests
// for the paths it was given and 404 for others, one request per connection. Only a client that adds
// certificate() to its trusted ones accepts it.
class UpdateFeedServer : public QObject {
    Q_OBJECT

public:
    UpdateFeedServer();

    QUrl url(const QString& path) const;
    void serve(const QString& path, const QByteArray& body) { m_bodies.insert(path, body); }
    // The client's TLS settings: the system's, plus this server's certificate.
    QSslConfiguration clientConfiguration() const;
    // The paths asked for, in order.
    const QStringList& requests() const { return m_requests; }

private:
    void answer(QSslSocket* socket);

    QSslCertificate m_certificate;
    QSslKey m_key;
    QSslServer m_server;
    QHash<QString, QByteArray> m_bodies;
    QStringList m_requests;
};
