/*
 * Builds ids only from the root's name or from text that passes the strict operation-name parse,
 * and leaves deriving the identity bytes to AutomergeForms.
 */
#include "automerge/AutomergeObjectId.h"

#include "automerge/AutomergeForms.h"

#include <QHashFunctions>

namespace {

const QString rootText = QStringLiteral("_root");

} // namespace

AutomergeObjectId AutomergeObjectId::root()
{
    return AutomergeObjectId(rootText);
}

std::optional<AutomergeObjectId> AutomergeObjectId::fromText(QStringView text)
{
    // Tested before the parse, because "_root" has no counter or "@" and would be refused as an
    // operation name.
    if (text == rootText)
        return root();
    if (!AutomergeForms::operationName(text))
        return std::nullopt;
    return AutomergeObjectId(text.toString());
}

bool AutomergeObjectId::isRoot() const
{
    return m_text == rootText;
}

QByteArray AutomergeObjectId::identity() const
{
    return AutomergeForms::objectIdentity(*this);
}

size_t qHash(const AutomergeObjectId& id, size_t seed)
{
    return qHash(id.text(), seed);
}
