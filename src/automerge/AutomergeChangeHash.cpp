/*
 * Makes change hashes from bytes or hexadecimal text, accepting exactly 32 bytes or 64 digits.
 */
#include "automerge/AutomergeChangeHash.h"

#include <QHashFunctions>

std::optional<AutomergeChangeHash> AutomergeChangeHash::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() != size)
        return std::nullopt;
    return AutomergeChangeHash(bytes.toByteArray());
}

std::optional<AutomergeChangeHash> AutomergeChangeHash::fromHex(QStringView text)
{
    if (text.size() != size * 2)
        return std::nullopt;
    // The length alone is not enough: QByteArray::fromHex skips other characters, which would
    // leave fewer than 32 bytes.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return std::nullopt;
    }
    return AutomergeChangeHash(QByteArray::fromHex(text.toLatin1()));
}

QString AutomergeChangeHash::hex() const
{
    return QString::fromLatin1(m_bytes.toHex());
}

size_t qHash(const AutomergeChangeHash& hash, size_t seed)
{
    return qHash(hash.bytes(), seed);
}
