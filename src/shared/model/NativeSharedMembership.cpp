#include "shared/model/NativeSharedMembership.h"

#include <QRegularExpression>

QString NativeSharedMembership::roleText(Role role)
{
    switch (role) {
    case Role::owner: return QStringLiteral("owner");
    case Role::editor: return QStringLiteral("editor");
    case Role::reader: return QStringLiteral("reader");
    }
    return {};
}

QString NativeSharedMembership::normalizedEmail(const QString& address)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString form = address.trimmed().normalized(QString::NormalizationForm_KC).toLower();
    if (form.size() >= 255 || !pattern.match(form).hasMatch())
        return {};
    return form;
}
