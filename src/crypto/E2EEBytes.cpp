#include "crypto/E2EEBytes.h"

#include <openssl/crypto.h>

#include <array>

namespace E2EEBytes {

QString base64URL(QByteArrayView bytes)
{
    // Straight into the text: envelopes run to megabytes, and each copy on the way costs its pages.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype whole = bytes.size() / 3 * 3;
    const qsizetype rest = bytes.size() - whole;
    QString text(bytes.size() / 3 * 4 + (rest ? rest + 1 : 0), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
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
    // Decoded in place, a table look-up a unit: a shared script's snapshot is megabytes of text, read at
    // every opening. Bits left over after the last whole byte are dropped, as Qt's decoder drops them.
    static constexpr std::array<qint8, 128> sextets = [] {
        std::array<qint8, 128> table{};
        table.fill(-1);
        for (int i = 0; i < 26; ++i) {
            table[size_t('A' + i)] = qint8(i);
            table[size_t('a' + i)] = qint8(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            table[size_t('0' + i)] = qint8(52 + i);
        table[size_t('-')] = 62;
        table[size_t('_')] = 63;
        return table;
    }();
    const auto sextet = [](char16_t u) -> int { return u < 128 ? sextets[u] : -1; };
    const qsizetype whole = text.size() / 4 * 4;
    const qsizetype rest = text.size() - whole;
    QByteArray bytes(whole / 4 * 3 + (rest ? rest - 1 : 0), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < whole; i += 4) {
        // One test for the four units being ASCII, then the table alone.
        if ((in[i] | in[i + 1] | in[i + 2] | in[i + 3]) >= 128)
            return std::nullopt;
        const int a = sextets[in[i]], b = sextets[in[i + 1]], c = sextets[in[i + 2]], d = sextets[in[i + 3]];
        if ((a | b | c | d) < 0)
            return std::nullopt;
        const quint32 group = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        *out++ = (unsigned char)(group >> 16);
        *out++ = (unsigned char)(group >> 8);
        *out++ = (unsigned char)group;
    }
    if (rest) {
        const int a = sextet(in[whole]), b = sextet(in[whole + 1]), c = rest == 3 ? sextet(in[whole + 2]) : 0;
        if ((a | b | c) < 0)
            return std::nullopt;
        const quint32 group = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6;
        *out++ = (unsigned char)(group >> 16);
        if (rest == 3)
            *out++ = (unsigned char)(group >> 8);
    }
    return bytes;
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

void wipe(QByteArray& bytes)
{
    // A shared buffer is wiped by its last holder; data() here would only detach and wipe a fresh copy.
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace E2EEBytes
