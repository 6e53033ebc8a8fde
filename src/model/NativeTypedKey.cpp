#include "model/NativeTypedKey.h"

#include "platform/JavaScriptNumber.h"

#include <QSet>

#include <cmath>

namespace NativeTypedKey {

QString javaScriptString(double value)
{
    return javaScriptNumberText(value);
}

QList<std::optional<QString>> repairingUnusable(const QList<std::optional<JSONValue>>& ids)
{
    QSet<QString> taken;
    QList<bool> usable(ids.size(), false);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (!ids[i])
            continue;
        if (const QString* text = ids[i]->as<QString>()) {
            taken.insert(QStringLiteral("string:") + *text);
            usable[i] = true;
        } else if (const double* number = ids[i]->as<double>(); number && std::isfinite(*number)) {
            taken.insert(QStringLiteral("number:") + javaScriptString(*number));
            usable[i] = true;
        }
    }
    QList<std::optional<QString>> result(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (usable[i])
            continue;
        for (qint64 n = i;; ++n) {
            const QString id = QStringLiteral("repaired-") + QString::number(n);
            const QString key = QStringLiteral("string:") + id;
            if (!taken.contains(key)) {
                taken.insert(key);
                result[i] = id;
                break;
            }
        }
    }
    return result;
}

} // namespace NativeTypedKey
