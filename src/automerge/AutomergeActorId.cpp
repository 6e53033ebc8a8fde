/*
 * Makes actor ids from bytes or hexadecimal text and refuses empty or malformed input, so a value
 * returned here is not null.
 */
#include "automerge/AutomergeActorId.h"

#include <QHashFunctions>

std::optional<AutomergeActorId> AutomergeActorId::fromBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return AutomergeActorId(bytes.toByteArray());
}

std::optional<AutomergeActorId> AutomergeActorId::fromHex(QStringView text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return std::nullopt;
    // Checked digit by digit because QByteArray::fromHex skips characters that are no digits
    // instead of failing.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return std::nullopt;
    }
    return AutomergeActorId(QByteArray::fromHex(text.toLatin1()));
}

QString AutomergeActorId::hex() const
{
    return QString::fromLatin1(m_bytes.toHex());
}

size_t qHash(const AutomergeActorId& actor, size_t seed)
{
    return qHash(actor.bytes(), seed);
}
