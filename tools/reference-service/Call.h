#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

// One request as the routes see it: the path both as received (percent-encoded) and split into decoded
// segments, so that an id holding "/" stays one segment.
struct Call {
    QByteArray method;
    QByteArray path;
    QStringList segments;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString baseUrl; // scheme, host and port the client reached us by

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }

    QString bearerToken() const
    {
        const QByteArray value = header("Authorization");
        return value.startsWith("Bearer ") ? QString::fromUtf8(value.mid(7)) : QString();
    }

    QString queryValue(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
};
