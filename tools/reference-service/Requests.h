#pragma once

#include "Answer.h"
#include "Call.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// What the routes share for reading a request's JSON and refusing it.

// A member's name as the requests and answers spell it.
inline QString k(const char* key)
{
    return QString::fromLatin1(key);
}

// The request's body as a JSON object; empty when it is not one.
inline QJsonObject bodyOf(const Call& call)
{
    return QJsonDocument::fromJson(call.body).object();
}

// An object as one line of JSON text.
inline QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

inline Answer badRequest(const QString& message)
{
    return Answer::error(400, QStringLiteral("invalid_request"), message);
}

inline Answer conflict(const char* code, const QString& message)
{
    return Answer::error(409, k(code), message);
}

inline Answer notFound(const QString& message)
{
    return Answer::error(404, QStringLiteral("not_found"), message);
}
