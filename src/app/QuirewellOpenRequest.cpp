#include "app/QuirewellOpenRequest.h"

#include "app/QuirewellAppDelegate.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr QLatin1StringView urlsKey("open");

bool isLinkArgument(const QString& argument)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(argument);
    if (!match.hasMatch())
        return false;
    const QString name = match.captured(1).toLower();
    return name == QLatin1StringView("http") || name == QLatin1StringView("https") || name == QLatin1StringView("file")
           || name == QLatin1StringView(QuirewellAppDelegate::urlScheme);
}

} // namespace

QuirewellOpenRequest QuirewellOpenRequest::fromArguments(const QStringList& arguments, const QString& workingDirectory)
{
    QuirewellOpenRequest request;
    const QDir base(workingDirectory);
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1StringView("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(u'-')))
            continue;
        if (isLinkArgument(argument)) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid())
                request.urls.append(url);
            continue;
        }
        request.urls.append(QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(argument))));
    }
    return request;
}

QByteArray QuirewellOpenRequest::encoded() const
{
    QJsonArray texts;
    for (const QUrl& url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    return QJsonDocument(QJsonObject{{urlsKey, texts}}).toJson(QJsonDocument::Compact);
}

std::optional<QuirewellOpenRequest> QuirewellOpenRequest::decoded(const QByteArray& data)
{
    // JSON rather than a binary stream: a stream trusts the lengths it reads, and the other side
    // must not be able to make this one allocate what it likes.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue texts = document.object().value(urlsKey);
    if (!texts.isArray())
        return std::nullopt;
    QuirewellOpenRequest request;
    for (const QJsonValue& text : texts.toArray()) {
        if (!text.isString())
            return std::nullopt;
        const QUrl url(text.toString(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            request.urls.append(url);
    }
    return request;
}
