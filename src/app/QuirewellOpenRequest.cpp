/*
 * Builds the list of URLs a launch should open from its command-line arguments, and converts that
 * list to and from JSON bytes. Arguments are sorted into options, links and paths, and paths
 * become absolute file URLs, so the result no longer depends on a working directory. Encoding and
 * decoding share one key, and decoding checks the shape of its input before it reads any link.
 */
#include "app/QuirewellOpenRequest.h"

#include "app/QuirewellAppDelegate.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QString urlsKey = QStringLiteral("open");

// Matches the scheme against a fixed list rather than accepting any text before a colon, so
// "C:/a.txt" (scheme "c") and "notes:1.txt" stay paths. Lowercasing lets "HTTP:" match too.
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
        // Only the first "--" is consumed; a second one is taken as a path.
        if (!optionsEnded && argument == QLatin1StringView("--")) {
            optionsEnded = true;
            continue;
        }
        // An empty argument would otherwise resolve to the working directory itself.
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(u'-')))
            continue;
        if (isLinkArgument(argument)) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid())
                request.urls.append(url);
            // A malformed link is dropped here and never falls through to be read as a path.
            continue;
        }
        // With "/home/a" as the base, "../b.txt" becomes "/home/b.txt"; an absolute path ignores
        // the base.
        request.urls.append(QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(argument))));
    }
    return request;
}

QByteArray QuirewellOpenRequest::encoded() const
{
    JSONArray texts;
    for (const QUrl& url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    // Valid URLs in their encoded form are plain ASCII text: writing cannot fail.
    return JsonWriter::write(JSONObject{{urlsKey, texts}}, JsonFormat{JsonFormat::Layout::Compact, false, false})
        .value_or(QByteArray());
}

std::optional<QuirewellOpenRequest> QuirewellOpenRequest::decoded(const QByteArray& data)
{
    // JSON rather than a binary stream: a stream trusts the lengths it reads, and the other side
    // must not be able to make this one allocate what it likes.
    const auto document = JsonReader::read(data);
    const JSONObject* object = document ? document->as<JSONObject>() : nullptr;
    const auto texts = object ? object->constFind(urlsKey) : JSONObject::const_iterator();
    // The null test has to come first: without an object, `texts` is a default iterator that must
    // not be compared or dereferenced.
    if (!object || texts == object->cend() || !texts->is<JSONArray>())
        return std::nullopt;
    QuirewellOpenRequest request;
    for (const JSONValue& text : *texts->as<JSONArray>()) {
        // A non-string entry rejects the whole request, while a string that is no absolute URL is
        // only skipped below. An empty array gives an empty request, not nothing.
        if (!text.is<QString>())
            return std::nullopt;
        const QUrl url(*text.as<QString>(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            request.urls.append(url);
    }
    return request;
}
