#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP answer, before any scripted fault alters it.
struct Answer {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static Answer json(int status, const QJsonValue& value);
    // The service's error body: {"code": …, "error": …}; an empty code is left out.
    static Answer error(int status, const QString& code, const QString& message);
    // An OAuth error of the device flow: 400 with {"error": …, "error_description": …}.
    static Answer oauthError(const QString& error, const QString& description);
    static Answer html(int status, const QString& page);
    static Answer noContent();

    QByteArray header(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
};

// What every route answers a request without a valid bearer token.
Answer unauthorized();
