#include "app/QuirewellOpenRequest.h"

#include "app/QuirewellAppDelegate.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QRegularExpression>

namespace {

constexpr quint32 magic = 0x51574f31; // "QWO1"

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
    QStringList texts;
    for (const QUrl& url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << texts;
    return data;
}

std::optional<QuirewellOpenRequest> QuirewellOpenRequest::decoded(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 readMagic = 0;
    QStringList texts;
    in >> readMagic >> texts;
    if (in.status() != QDataStream::Ok || readMagic != magic || !in.atEnd())
        return std::nullopt;
    QuirewellOpenRequest request;
    for (const QString& text : texts) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            request.urls.append(url);
    }
    return request;
}
