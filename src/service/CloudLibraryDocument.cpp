/*
 * Turns one JSON object of the library listing into a typed record, or nothing. read() fetches
 * every key first and tests them together, so one bad member rejects the whole record. Optional
 * keys go through optionalMember(), whose two layers of optional keep "absent" apart from "wrong
 * kind". The update time is more lenient: its text must be there, but a text that cannot be read
 * as a time becomes the distant past.
 */
#include "service/CloudLibraryDocument.h"

#include "service/NativeCollaborationWire.h"

#include <QRegularExpression>

#include <limits>

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

namespace {

constexpr qint64 anyInteger = std::numeric_limits<qint64>::min();

// Outer nothing: another kind. Inner nothing: missing or null.
template<typename Read>
auto optionalMember(const JSONObject& object, const QString& key, Read read)
    -> std::optional<std::optional<typename decltype(read(nullptr))::value_type>>
{
    using Value = typename decltype(read(nullptr))::value_type;
    const JSONValue* value = wire::field(object, key);
    // A missing title or a null one gives a filled outer value with an empty inner one; a title of
    // the wrong kind gives an empty outer value, which fails the record.
    if (!value || value->isNull())
        return std::optional<Value>();
    auto result = read(value);
    if (!result)
        return std::nullopt;
    return std::optional<Value>(std::move(*result));
}

std::optional<QString> text(const JSONValue* value)
{
    return wire::string(value);
}
std::optional<qint64> integer(const JSONValue* value)
{
    return wire::whole(value, anyInteger);
}

} // namespace

QDateTime CloudLibraryDocument::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QDateTime CloudLibraryDocument::updatedAtFrom(const QString& text)
{
    // Full date, "T", time with seconds, optional fraction, and a zone: nothing less is an internet
    // date-time (Qt alone would also take a bare date or a time without a zone).
    static const QRegularExpression internetDateTime(
        uR"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"_s);
    if (internetDateTime.match(text).hasMatch()) {
        // The pattern lets lower-case "t" and "z" through, so the text is put in capitals for Qt.
        // It checks only the shape: "2024-02-30T10:00:00Z" matches, but is no real date and ends
        // as the distant past.
        const QDateTime parsed = QDateTime::fromString(text.toUpper(), Qt::ISODateWithMs);
        if (parsed.isValid())
            return parsed;
    }
    return distantPast();
}

std::optional<CloudLibraryDocument> CloudLibraryDocument::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto archivedAt = optionalMember(*o, u"archivedAt"_s, text);
    auto createdAt = wire::string(wire::field(*o, u"createdAt"_s));
    auto folderId = optionalMember(*o, u"folderId"_s, text);
    auto id = wire::string(wire::field(*o, u"id"_s));
    auto pages = optionalMember(*o, u"pages"_s, integer);
    auto revision = integer(wire::field(*o, u"revision"_s));
    auto title = optionalMember(*o, u"title"_s, text);
    auto updatedAt = wire::string(wire::field(*o, u"updatedAt"_s));
    auto words = optionalMember(*o, u"words"_s, integer);
    auto encVersion = optionalMember(*o, u"encVersion"_s, integer);
    auto wrappedDek = optionalMember(*o, u"wrappedDek"_s, text);
    auto metaCt = optionalMember(*o, u"metaCt"_s, text);
    // For the optional members this tests only the outer layer, so an absent value passes.
    if (!archivedAt || !createdAt || !folderId || !id || !pages || !revision || !title || !updatedAt || !words
        || !encVersion || !wrappedDek || !metaCt)
        return std::nullopt;
    // Values are matched to fields by position, so this order must follow the declaration. One
    // dereference removes the outer layer and leaves the optional fields optional.
    return CloudLibraryDocument{*archivedAt, *createdAt,  *folderId,   *id,
                                *pages,      *revision,   *title,      updatedAtFrom(*updatedAt),
                                *words,      *encVersion, *wrappedDek, *metaCt};
}
