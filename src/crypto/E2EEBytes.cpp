#include "crypto/E2EEBytes.h"

#include <openssl/crypto.h>

namespace E2EEBytes {

QString base64URL(QByteArrayView bytes)
{
    const QByteArray encoded = bytes.toByteArray().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(encoded);
}

std::optional<QByteArray> data(QStringView text)
{
    if (text.endsWith(u"=="))
        text.chop(2);
    else if (text.endsWith(u'='))
        text.chop(1);

    QByteArray ascii;
    ascii.reserve(text.size() + 3);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
        if (!allowed)
            return std::nullopt;
        ascii.append(char(u == u'-' ? u'+' : u == u'_' ? u'/' : u));
    }
    if (ascii.size() % 4 == 1)
        return std::nullopt;
    while (ascii.size() % 4 != 0)
        ascii.append('=');

    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

bool equal(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

void wipe(QByteArray &bytes)
{
    // A shared buffer is wiped by its last holder; data() here would only detach and wipe a fresh copy.
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace E2EEBytes
