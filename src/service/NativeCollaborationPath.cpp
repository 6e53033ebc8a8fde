#include "service/NativeCollaborationPath.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace NativeCollaborationPath {

std::optional<QString> segment(const QString& id)
{
    // A dot segment would be resolved away and the call would land on another path.
    if (id.isEmpty() || id == u"."_s || id == u".."_s || !id.isValidUtf16())
        return std::nullopt;
    // Unreserved characters stay as they are anyway; these are the rest of what a segment allows.
    static const QByteArray allowed = QByteArrayLiteral("!$&'()*+,;=:@");
    return QString::fromLatin1(QUrl::toPercentEncoding(id, allowed));
}

std::optional<QString> document(const QString& documentId, const QString& suffix)
{
    return segment(documentId).transform([&](const QString& encoded) -> QString {
        return u"/api/shared-documents/"_s + encoded + suffix;
    });
}

} // namespace NativeCollaborationPath
