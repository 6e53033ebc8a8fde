/*
 * Makes signed update feeds and serves them over https from inside the test process. A feed
 * carries two signatures by the same kind of key: feedJson() puts the package's signature inside
 * the JSON, and signedFeed() puts a signature of that whole JSON on a line above it. The server
 * makes its certificate, listens, and passes the data of each connection to answer(), which looks
 * the path up among the bodies given to serve() and logs it. A body must be given before its
 * request arrives, or the answer is 404. The server works through Qt's event loop, so a test has
 * to keep that running while it waits.
 */
#include "UpdateFeedServer.h"

#include "platform/Base64.h"

#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace {

// Turns a C library's free function into a deleter for unique_ptr, so that what was made is
// released on the exceptions below as well as on a normal return.
template<auto Free> struct Freer {
    template<typename T> void operator()(T* p) const { Free(p); }
};
template<typename T, auto Free> using Owned = std::unique_ptr<T, Freer<Free>>;

// Copies the bytes, because the pointer leads into the BIO's own memory and would dangle once the
// BIO is freed.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

// A self-signed certificate for 127.0.0.1 and localhost over a new P-256 key, valid for a day.
std::pair<QSslCertificate, QSslKey> makeCertificate()
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Owned<X509, X509_free> certificate(X509_new());
    if (!key || !certificate)
        throw std::runtime_error("no certificate");
    // X.509 counts versions from zero, so 2 means version 3, the one that allows the extensions
    // added below.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Begins a minute in the past, so that a start time rounded or compared closely is already
    // reached.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 60 * 60);
    X509_set_pubkey(certificate.get(), key.get());
    // This name still belongs to the certificate: it is filled in place and must not be freed
    // here.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(certificate.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    // Clients match the host in url() against the alternative names, hence the IP entry. CA:TRUE
    // lets the certificate act as its own authority once a client adds it.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
        // The certificate takes a copy, so the extension is still freed at the end of each pass.
        X509_add_ext(certificate.get(), extension.get(), -1);
    }
    // Signing comes last because the signature covers the fields set above; a later change would
    // make it invalid.
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("certificate not signed");

    // PEM text in memory carries the certificate and key from OpenSSL's types to Qt's.
    Owned<BIO, BIO_free_all> certificatePem(BIO_new(BIO_s_mem()));
    Owned<BIO, BIO_free_all> keyPem(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certificatePem.get(), certificate.get());
    PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return {QSslCertificate(bioBytes(certificatePem.get()), QSsl::Pem),
            QSslKey(bioBytes(keyPem.get()), QSsl::Ec, QSsl::Pem)};
}

} // namespace

UpdateSigningKey::UpdateSigningKey()
    : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    if (!m_key)
        throw std::runtime_error("no Ed25519 key");
}

UpdateSigningKey::~UpdateSigningKey()
{
    EVP_PKEY_free(m_key);
}

QString UpdateSigningKey::publicKeyText() const
{
    // A raw Ed25519 public key is 32 bytes. `length` goes in as the room available and comes back
    // as the bytes written.
    QByteArray raw(32, '\0');
    size_t length = size_t(raw.size());
    EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(raw.data()), &length);
    return Base64::encode(raw);
}

QByteArray UpdateSigningKey::sign(const QByteArray& message) const
{
    Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // No digest is named because Ed25519 does its own hashing and takes the message in one call;
    // its signature is 64 bytes.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()))
            != 1)
        throw std::runtime_error("not signed");
    return signature;
}

QByteArray UpdateSigningKey::signedFeed(const QByteArray& json) const
{
    // The signature covers `json` byte for byte, without the line above it, so even a changed
    // space makes it fail.
    return Base64::encode(sign(json)).toLatin1() + '\n' + json;
}

QByteArray feedJson(const QString& version, const QUrl& url, const QByteArray& package, const UpdateSigningKey& signer,
                    const QString& notes)
{
    QByteArray json = "{\n  \"format\": 1,\n  \"version\": \"" + version.toUtf8() + "\",\n";
    // Empty notes leave the key out altogether instead of writing an empty text.
    if (!notes.isEmpty())
        json += "  \"notes\": \"" + notes.toUtf8() + "\",\n";
    json += "  \"package\": {\n    \"url\": \"" + url.toString(QUrl::FullyEncoded).toUtf8()
        + "\",\n    \"length\": " + QByteArray::number(package.size()) + ",\n    \"signature\": \""
        + Base64::encode(signer.sign(package)).toLatin1() + "\"\n  }\n}\n";
    return json;
}

UpdateFeedServer::UpdateFeedServer()
{
    std::tie(m_certificate, m_key) = makeCertificate();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(m_key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (m_server.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Port 0 lets the system pick a free port, which url() then asks for; servers running side by
    // side don't collide.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("server does not listen");
}

QUrl UpdateFeedServer::url(const QString& path) const
{
    // `path` brings its own leading slash and must match the one given to serve(): port 50000 and
    // "/feed" end in ":50000/feed".
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

QSslConfiguration UpdateFeedServer::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(m_certificate);
    return configuration;
}

void UpdateFeedServer::answer(QSslSocket* socket)
{
    // A request can arrive in pieces, so what came earlier is kept on the socket and joined with
    // the new bytes until the blank line that ends the headers.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    // "GET /feed HTTP/1.1" splits into three parts, of which the second is the path. A line
    // without a space gives an empty path.
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = line.size() >= 2 ? QString::fromLatin1(line[1]) : QString();
    // Logged before the lookup, so paths answered with 404 are in the list too.
    m_requests << path;
    const auto body = m_bodies.constFind(path);
    const QByteArray status = body == m_bodies.cend() ? "404 Not Found" : "200 OK";
    const QByteArray content = body == m_bodies.cend() ? QByteArray() : *body;
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(content.size())
                  + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + content);
    // Closes after the bytes still waiting have been written, so the answer isn't cut short.
    socket->disconnectFromHost();
}
