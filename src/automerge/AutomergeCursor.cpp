/*
 * Accepts a cursor's text only if it can be turned into bytes, and keeps the text; bytes() works
 * the serialized form out anew each time.
 */
#include "automerge/AutomergeCursor.h"

#include "automerge/AutomergeForms.h"

#include <QHashFunctions>

std::optional<AutomergeCursor> AutomergeCursor::fromText(QStringView text)
{
    if (!AutomergeForms::cursorBytes(text))
        return std::nullopt;
    return AutomergeCursor(text.toString());
}

QByteArray AutomergeCursor::bytes() const
{
    return AutomergeForms::cursorBytes(m_text).value_or(QByteArray());
}

size_t qHash(const AutomergeCursor& cursor, size_t seed)
{
    return qHash(cursor.text(), seed);
}
