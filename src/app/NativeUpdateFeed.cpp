/*
 * Turns the bytes of an update feed into a NativeUpdateFeed, or into an Error that tells which
 * check refused them. open() splits the document into a signature line and the JSON after it,
 * verifies the signature over exactly those JSON bytes, and only then hands them to readSigned().
 * That fills a feed field by field and returns at the first value that does not fit, so a caller
 * never receives a half-filled one. The version and package-name checks keep no state.
 */
#include "app/NativeUpdateFeed.h"

#include "platform/Base64.h"
#include "platform/Ed25519.h"
#include "platform/JsonReader.h"

#include <QStringList>

#include <cmath>

namespace {

using Error = NativeUpdateFeed::Error;

std::unexpected<Error> formatError(const QString& detail)
{
    return std::unexpected(Error{Error::Kind::format, detail});
}

// Standard Base64 of 64 bytes, with its padding.
constexpr qsizetype signatureLineLength = 88;

// Whether `object` holds exactly the keys `required` plus any of `optional`.
bool hasOnlyKeys(const JSONObject& object, const QStringList& required, const QStringList& optional = {})
{
    for (const QString& key : required) {
        if (!object.contains(key))
            return false;
    }
    // An unknown key refuses the whole object, so adding a key to the feed also means adding it to
    // the lists passed here.
    for (auto entry = object.cbegin(); entry != object.cend(); ++entry) {
        if (!required.contains(entry.key()) && !optional.contains(entry.key()))
            return false;
    }
    return true;
}

// The member's value of the kind T, or null; points into `object`.
template<typename T> const T* member(const JSONObject& object, const QString& key)
{
    // Null covers both an absent key and a value of another kind; callers that must tell them
    // apart ask contains() first, as the notes do.
    const auto entry = object.constFind(key);
    return entry == object.cend() ? nullptr : entry->template as<T>();
}

// Takes a pointer so that the null of member() can be passed straight in. Serves both the feed's
// signature line and the package signature.
std::optional<QByteArray> signatureFrom(const QString* text)
{
    if (!text)
        return std::nullopt;
    auto bytes = Base64::decode(*text);
    if (!bytes || bytes->size() != Ed25519::signatureSize)
        return std::nullopt;
    return *bytes;
}

} // namespace

std::expected<NativeUpdateFeed, Error> NativeUpdateFeed::open(QByteArrayView document, QByteArrayView publicKey)
{
    if (document.size() > maxFeedSize)
        return std::unexpected(Error{Error::Kind::signature, QStringLiteral("larger than %1 bytes").arg(maxFeedSize)});
    // The size test must come first, as it makes the index valid. The newline has to be at index
    // 88 exactly: a line ending in "\r\n" has "\r" there and is refused.
    if (document.size() <= signatureLineLength || document[signatureLineLength] != '\n')
        return std::unexpected(Error{Error::Kind::signature, QStringLiteral("no signature line")});
    const QString signatureLine = QString::fromLatin1(document.first(signatureLineLength));
    const auto signature = signatureFrom(&signatureLine);
    if (!signature)
        return std::unexpected(Error{Error::Kind::signature, QStringLiteral("malformed signature line")});
    const QByteArrayView signedPart = document.sliced(signatureLineLength + 1);
    if (!Ed25519::verify(publicKey, signedPart, *signature))
        return std::unexpected(Error{Error::Kind::signature, QStringLiteral("signature does not verify")});
    return readSigned(signedPart);
}

std::expected<NativeUpdateFeed, Error> NativeUpdateFeed::readSigned(QByteArrayView json)
{
    // Through open() the part is already below this limit; the check counts for direct calls.
    if (json.size() > maxFeedSize)
        return formatError(QStringLiteral("too large"));
    // The feed is three levels deep at most.
    const auto value = JsonReader::read(json, 3);
    if (!value)
        return formatError(QStringLiteral("not JSON"));
    const JSONObject* root = value->as<JSONObject>();
    if (!root
        || !hasOnlyKeys(*root, {QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("package")},
                        {QStringLiteral("notes")}))
        return formatError(QStringLiteral("unexpected keys"));

    const double* formatNumber = member<double>(*root, QStringLiteral("format"));
    if (!formatNumber || *formatNumber != format)
        return formatError(QStringLiteral("unknown format"));

    NativeUpdateFeed feed;
    const QString* version = member<QString>(*root, QStringLiteral("version"));
    if (!version || !isVersion(*version))
        return formatError(QStringLiteral("bad version"));
    feed.version = *version;

    // Absent notes leave the text empty, but notes that are present and not a string refuse the
    // feed.
    if (root->contains(QStringLiteral("notes"))) {
        const QString* notes = member<QString>(*root, QStringLiteral("notes"));
        if (!notes || notes->size() > maxNotesLength)
            return formatError(QStringLiteral("bad notes"));
        feed.notes = *notes;
    }

    const JSONObject* package = member<JSONObject>(*root, QStringLiteral("package"));
    if (!package
        || !hasOnlyKeys(*package, {QStringLiteral("url"), QStringLiteral("length"), QStringLiteral("signature")}))
        return formatError(QStringLiteral("bad package"));

    const QString* url = member<QString>(*package, QStringLiteral("url"));
    if (!url || !url->startsWith(QLatin1StringView("https://")))
        return formatError(QStringLiteral("package address is not https"));
    feed.packageURL = QUrl(*url, QUrl::StrictMode);
    if (!feed.packageURL.isValid() || feed.packageURL.scheme() != QLatin1StringView("https")
        || feed.packageURL.host().isEmpty() || !feed.packageURL.userInfo().isEmpty())
        return formatError(QStringLiteral("bad package address"));
    // As written: an escaped character (a slash among them) makes no file name.
    feed.packageName = feed.packageURL.fileName(QUrl::FullyEncoded);
    if (!isPackageName(feed.packageName))
        return formatError(QStringLiteral("bad package name"));

    const double* length = member<double>(*package, QStringLiteral("length"));
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // range is settled before the cast to qint64, and the floor test refuses fractions such as
    // 1.5.
    if (!length || !(*length >= 1 && *length <= double(maxPackageLength)) || std::floor(*length) != *length)
        return formatError(QStringLiteral("bad package length"));
    feed.packageLength = qint64(*length);

    const auto signature = signatureFrom(member<QString>(*package, QStringLiteral("signature")));
    if (!signature)
        return formatError(QStringLiteral("bad package signature"));
    feed.packageSignature = *signature;
    return feed;
}

// Walks the text once; `digits` is the length of the current number, and a number is counted at
// its first digit. "1.10.3" ends with three numbers and passes, "1..2" fails at the second dot,
// and "1." fails at the end because no digit follows the dot. The longest text that passes has 39
// characters: four numbers of nine digits and three dots.
bool NativeUpdateFeed::isVersion(QStringView text)
{
    if (text.isEmpty() || text.size() > 4 * 10)
        return false;
    int numbers = 0;
    qsizetype digits = 0;
    for (const QChar c : text) {
        if (c == u'.') {
            if (digits == 0)
                return false;
            digits = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        if (digits == 0)
            ++numbers;
        if (++digits > 9)
            return false;
    }
    return digits > 0 && numbers <= 4;
}

// Pads both sides to four numbers and lets the first difference decide. "1.10" against "1.9"
// compares 10 with 9 and gives 1, where a text comparison would say the opposite; "1.2" against
// "1.2.0" gives 0. The nine-digit limit of isVersion() keeps each number well inside qint64.
int NativeUpdateFeed::compareVersions(QStringView a, QStringView b)
{
    const auto numbers = [](QStringView text) {
        QList<qint64> result;
        for (const QStringView part : text.split(u'.'))
            result.append(part.toLongLong());
        result.resize(4, 0);
        return result;
    };
    const QList<qint64> left = numbers(a);
    const QList<qint64> right = numbers(b);
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

// With no slash allowed and no leading dot, "..", hidden names and names that lead into another
// folder are all refused.
bool NativeUpdateFeed::isPackageName(QStringView name)
{
    if (name.isEmpty() || name.size() > 128 || name.front() == u'.')
        return false;
    for (const QChar c : name) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'.' || c == u'_' || c == u'+' || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}
