/*
 * Builds the answers that routes return. The static makers each fill in status, body and content
 * type, with both error makers passing through json, so JSON errors share its form. Header names
 * are matched without regard to case on reading and writing.
 */
#include "Answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// An array is written as an array and everything else through toObject, so a null, string or
// number becomes "{}".
Answer Answer::json(int status, const QJsonValue& value)
{
    Answer answer;
    answer.status = status;
    answer.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                  : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    answer.setHeader("Content-Type", "application/json");
    return answer;
}

Answer Answer::error(int status, const QString& code, const QString& message)
{
    QJsonObject body{{QStringLiteral("error"), message}};
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    return json(status, body);
}

Answer Answer::oauthError(const QString& error, const QString& description)
{
    return json(400, QJsonObject{{QStringLiteral("error"), error}, {QStringLiteral("error_description"), description}});
}

Answer Answer::html(int status, const QString& page)
{
    Answer answer;
    answer.status = status;
    answer.body = page.toUtf8();
    answer.setHeader("Content-Type", "text/html; charset=utf-8");
    return answer;
}

Answer Answer::noContent()
{
    Answer answer;
    answer.status = 204;
    return answer;
}

// The first match wins. An absent header and one with an empty value both give an empty array.
QByteArray Answer::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// A value set again replaces the old one in place, so this method adds no second entry for a name.
void Answer::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& [key, existing] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            existing = value;
            return;
        }
    }
    headers.append({name, value});
}

Answer unauthorized()
{
    return Answer::error(401, QStringLiteral("unauthorized"), QStringLiteral("Sign in again."));
}
