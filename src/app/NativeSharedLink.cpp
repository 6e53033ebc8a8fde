/*
 * Decides whether a link names a shared script of the given service and, if so, takes the document
 * id out of its path. documentId() gives up at the first part that does not fit, and an accepted
 * id comes back as written, prefix included.
 */
#include "app/NativeSharedLink.h"

#include <QStringList>

namespace NativeSharedLink {

namespace {

bool isLowerHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// ^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$
bool isDocumentUUID(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : !isLowerHex(text[i]))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> documentId(const QUrl& link, const QUrl& apiBase)
{
    if (link.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString host = link.host().toLower();
    // The empty check comes first: otherwise a link and a base that both lack a host would match.
    if (host.isEmpty() || host != apiBase.host().toLower())
        return std::nullopt;
    if (link.port() != apiBase.port())
        return std::nullopt;
    if (!link.userName().isEmpty() || !link.password().isEmpty())
        return std::nullopt;

    QString path = link.path(QUrl::FullyDecoded);
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // "/documents/x" splits into "", "documents" and "x". Only one trailing slash was removed, so
    // "/documents/x//" gives a fourth piece and is refused.
    const QStringList pieces = path.split(u'/');
    if (pieces.size() != 3 || !pieces[0].isEmpty() || pieces[1] != QLatin1StringView("documents"))
        return std::nullopt;
    const QString& candidate = pieces[2];
    if (isDocumentUUID(candidate))
        return candidate;
    const QLatin1StringView prefix("quirewell-");
    if (candidate.startsWith(prefix) && isDocumentUUID(QStringView(candidate).mid(prefix.size())))
        return candidate;
    return std::nullopt;
}

} // namespace NativeSharedLink
