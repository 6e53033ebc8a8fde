#include "model/NativeDocumentIdentity.h"

#include <QRegularExpression>
#include <QUuid>

namespace NativeDocumentIdentity {

QString uuidPattern()
{
    return QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
}

bool isRandom(const QString& id)
{
    // Anchored to the whole text: "$" alone also matches before a final line break.
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(uuidPattern()));
    static const QLatin1StringView prefix("quirewell-");
    if (uuid.match(id).hasMatch())
        return true;
    return id.startsWith(prefix) && uuid.match(id.mid(prefix.size())).hasMatch();
}

QString freshID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace NativeDocumentIdentity
