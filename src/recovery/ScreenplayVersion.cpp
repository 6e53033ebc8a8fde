/*
 * Turns the record of a kept version into JSON and back, and defines the order in which versions
 * are sorted. Writing and reading share one table of kind names, so the two directions cannot
 * drift apart. Reading is strict: one missing, mistyped or out-of-range field rejects the whole
 * record, and the `ScreenplayVersion` is filled only after the required fields have been checked.
 */
#include "recovery/ScreenplayVersion.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <array>
#include <cmath>

namespace {

struct KindName {
    ScreenplayVersion::Kind kind;
    const char16_t* raw;
};

// These texts are in record files on disk. Changing one makes existing records of that kind
// unreadable, and a kind without a row would be written as empty text, which reading rejects.
constexpr std::array<KindName, 8> kindNames{{
    {ScreenplayVersion::Kind::Saved, u"saved"},
    {ScreenplayVersion::Kind::Autosaved, u"autosaved"},
    {ScreenplayVersion::Kind::Opened, u"opened"},
    {ScreenplayVersion::Kind::WhileWriting, u"whileWriting"},
    {ScreenplayVersion::Kind::BeforeRestoring, u"beforeRestoring"},
    {ScreenplayVersion::Kind::ClosedWithoutSaving, u"closedWithoutSaving"},
    {ScreenplayVersion::Kind::NotRestored, u"notRestored"},
    {ScreenplayVersion::Kind::OtherDevice, u"otherDevice"},
}};

// Gives null both for a missing key and for a value that is not text. The pointer leads into
// `object` and is valid only as long as that is.
const QString* versionStringMember(const JSONObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    return it == object.cend() ? nullptr : it->as<QString>();
}

// A whole number that fits 64 bits; doubles carry integers exactly up to 2^53.
std::optional<qint64> versionIntegerMember(const JSONObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    if (it == object.cend())
        return std::nullopt;
    // JSON numbers arrive as doubles. The limit of 9.0e15 lies just under 2^53
    // (9,007,199,254,740,992), so 120 passes, while 12.5 and 1e16 are refused before the cast.
    const double* number = it->as<double>();
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || std::fabs(*number) > 9.0e15)
        return std::nullopt;
    return qint64(*number);
}

} // namespace

bool ScreenplayVersion::isSetAside(Kind kind)
{
    // Each kind is listed and there is no default, so compilers can warn when a new kind has not
    // been sorted into either group.
    switch (kind) {
    case Kind::BeforeRestoring:
    case Kind::ClosedWithoutSaving:
    case Kind::NotRestored:
    case Kind::OtherDevice:
        return true;
    case Kind::Saved:
    case Kind::Autosaved:
    case Kind::Opened:
    case Kind::WhileWriting:
        break;
    }
    return false;
}

QString ScreenplayVersion::rawValue(Kind kind)
{
    for (const KindName& name : kindNames) {
        if (name.kind == kind)
            return QString::fromUtf16(name.raw);
    }
    return {};
}

std::optional<ScreenplayVersion::Kind> ScreenplayVersion::kindFromRawValue(const QString& text)
{
    for (const KindName& name : kindNames) {
        if (text == QStringView(name.raw))
            return name.kind;
    }
    return std::nullopt;
}

QByteArray ScreenplayVersion::recordJSON() const
{
    JsonWriter w(JsonFormat{JsonFormat::Layout::Pretty, true, false});
    w.beginObject();
    w.member(QStringLiteral("contentHash"), contentHash);
    // Milliseconds survive as the fraction: 1700000000123 ms is written as 1700000000.123.
    w.member(QStringLiteral("createdAt"), double(createdAt.toMSecsSinceEpoch()) / 1000.0);
    w.member(QStringLiteral("documentID"), documentID);
    w.member(QStringLiteral("fileName"), fileName);
    w.member(QStringLiteral("id"), id);
    w.member(QStringLiteral("kind"), rawValue(kind));
    w.member(QStringLiteral("pages"), pages);
    w.member(QStringLiteral("title"), title);
    w.member(QStringLiteral("words"), words);
    w.endObject();
    // An empty array means the record could not be written as JSON; callers must check for it
    // before writing a file.
    return w.finish().value_or(QByteArray());
}

std::optional<ScreenplayVersion> ScreenplayVersion::fromRecordJSON(QByteArrayView bytes)
{
    const auto json = JsonReader::read(bytes);
    if (!json)
        return std::nullopt;
    const JSONObject* object = json->as<JSONObject>();
    if (!object)
        return std::nullopt;

    // These pointers lead into `json`, so the texts are copied into the version before the
    // function returns.
    const QString* id = versionStringMember(*object, QStringLiteral("id"));
    const QString* documentID = versionStringMember(*object, QStringLiteral("documentID"));
    const QString* title = versionStringMember(*object, QStringLiteral("title"));
    const QString* kindText = versionStringMember(*object, QStringLiteral("kind"));
    const QString* contentHash = versionStringMember(*object, QStringLiteral("contentHash"));
    const auto words = versionIntegerMember(*object, QStringLiteral("words"));
    const auto pages = versionIntegerMember(*object, QStringLiteral("pages"));
    const auto created = object->constFind(QStringLiteral("createdAt"));
    if (!id || !documentID || !title || !kindText || !contentHash || !words || !pages || created == object->cend())
        return std::nullopt;
    const double* seconds = created->as<double>();
    const auto kind = kindFromRawValue(*kindText);
    // At most 1.0e13 seconds gives at most 1.0e16 milliseconds, which fits 64 bits, so the
    // rounding below cannot overflow.
    if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > 1.0e13 || !kind)
        return std::nullopt;

    ScreenplayVersion version;
    // A missing or null file name just means there is none, but a value of another type rejects
    // the record.
    if (const auto fileName = object->constFind(QStringLiteral("fileName"));
        fileName != object->cend() && !fileName->isNull()) {
        const QString* name = fileName->as<QString>();
        if (!name)
            return std::nullopt;
        version.fileName = *name;
    }
    version.id = *id;
    version.documentID = *documentID;
    // Rounding undoes the error of decimal fractions in doubles: a product such as
    // 1700000000122.9998 becomes 1700000000123 again, where cutting it off would lose a
    // millisecond.
    version.createdAt = QDateTime::fromMSecsSinceEpoch(std::llround(*seconds * 1000.0), Qt::UTC);
    version.kind = *kind;
    version.title = *title;
    version.words = *words;
    version.pages = *pages;
    version.contentHash = *contentHash;
    return version;
}

bool isNewerVersion(const ScreenplayVersion& a, const ScreenplayVersion& b)
{
    if (a.createdAt != b.createdAt)
        return a.createdAt > b.createdAt;
    // Comparing ids gives versions of the same millisecond a fixed order, whatever order the
    // folder lists them in.
    return a.id > b.id;
}
