#include "crypto/E2EEBytes.h"

#include <openssl/crypto.h>

namespace E2EEBytes {

QString base64URL(QByteArrayView bytes)
{
    // Straight into the text: envelopes run to megabytes, and each copy on the way costs its pages.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype whole = bytes.size() / 3 * 3;
    const qsizetype rest = bytes.size() - whole;
    QString text(bytes.size() / 3 * 4 + (rest ? rest + 1 : 0), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < whole; i += 3) {
        const quint32 group = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
        *out++ = char16_t(alphabet[group >> 18]);
        *out++ = char16_t(alphabet[(group >> 12) & 63]);
        *out++ = char16_t(alphabet[(group >> 6) & 63]);
        *out++ = char16_t(alphabet[group & 63]);
    }
    if (rest) {
        const quint32 group = quint32(in[whole]) << 16 | (rest == 2 ? quint32(in[whole + 1]) << 8 : 0);
        *out++ = char16_t(alphabet[group >> 18]);
        *out++ = char16_t(alphabet[(group >> 12) & 63]);
        if (rest == 2)
            *out++ = char16_t(alphabet[(group >> 6) & 63]);
    }
    return text;
}

std::optional<QByteArray> data(QStringView text)
{
    if (text.endsWith(u"=="))
        text.chop(2);
    else if (text.endsWith(u'='))
        text.chop(1);

    if (text.size() % 4 == 1)
        return std::nullopt;
    // Written in place: a shared script's snapshot is megabytes of text, read at every opening.
    QByteArray ascii((text.size() + 3) / 4 * 4, '=');
    char* out = ascii.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
        if (!allowed)
            return std::nullopt;
        *out++ = char(u == u'-' ? u'+' : u == u'_' ? u'/' : u);
    }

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
