/*
 * Shared reading and writing helpers for the JSON files of the stores. Members wraps one parsed
 * object: its getters return a harmless default when a value is missing or of the wrong type and
 * clear a flag that no later getter sets again. Callers read all they need and then check ok()
 * before trusting any of it. The file helpers report an unreadable file or a missing folder as
 * nothing or an empty list.
 */
#include "cloud/stores/NativeCloudStoreFiles.h"

#include "platform/BoundedFileRead.h"
#include "platform/JsonReader.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace NativeCloudStoreFiles {

namespace {

// Beyond this a double no longer holds every whole number near it, and a millisecond count overflows.
constexpr double integerBound = 9223372036854775808.0; // 2^63
// Times are kept to the millisecond; within 2^53 ms (about 285,000 years either side of 1970) every one
// writes and reads back exactly.
constexpr double millisecondBound = 9007199254740992.0; // 2^53

// 2.0 gives 2, and 2.5 gives nothing. The upper bound is excluded and the lower allowed because
// qint64 holds -2^63 but not 2^63, and casting a double outside its range is undefined.
std::optional<qint64> wholeNumber(double number)
{
    if (!std::isfinite(number) || std::trunc(number) != number || number >= integerBound || number < -integerBound)
        return std::nullopt;
    return qint64(number);
}

} // namespace

// A writer that fails to finish stops a debug build; in a release build the result is empty bytes.
QByteArray finish(JsonWriter& writer)
{
    auto bytes = writer.finish();
    Q_ASSERT(bytes.has_value());
    return bytes ? *bytes : QByteArray();
}

// 1500 ms becomes 1.5. Members::time reverses this by scaling and rounding.
double seconds(const QDateTime& moment)
{
    return double(moment.toMSecsSinceEpoch()) / 1000.0;
}

std::optional<Members> Members::read(QByteArrayView bytes)
{
    auto value = JsonReader::read(bytes);
    if (!value || !value->is<JSONObject>())
        return std::nullopt;
    return Members(std::move(*value->as<JSONObject>()));
}

const JSONValue* Members::find(const QString& key, bool required)
{
    const auto found = m_object.constFind(key);
    // A null counts as absent for an optional member. For a required one it is returned as a
    // value, and the getter's type check then rejects it.
    if (found == m_object.cend() || (!required && found->isNull())) {
        if (required)
            m_ok = false;
        return nullptr;
    }
    return &*found;
}

QString Members::string(const QString& key)
{
    const JSONValue* value = find(key, true);
    if (value && value->is<QString>())
        return *value->as<QString>();
    m_ok = false;
    return {};
}

std::optional<QString> Members::optionalString(const QString& key)
{
    const JSONValue* value = find(key, false);
    if (!value)
        return std::nullopt;
    if (!value->is<QString>()) {
        m_ok = false;
        return std::nullopt;
    }
    return *value->as<QString>();
}

// The 0 returned on failure looks just like a stored 0; ok() tells them apart.
qint64 Members::integer(const QString& key)
{
    const JSONValue* value = find(key, true);
    const std::optional<qint64> number =
        value && value->is<double>() ? wholeNumber(*value->as<double>()) : std::nullopt;
    if (!number)
        m_ok = false;
    return number.value_or(0);
}

std::optional<qint64> Members::optionalInteger(const QString& key)
{
    const JSONValue* value = find(key, false);
    if (!value)
        return std::nullopt;
    const std::optional<qint64> number = value->is<double>() ? wholeNumber(*value->as<double>()) : std::nullopt;
    if (!number)
        m_ok = false;
    return number;
}

bool Members::boolean(const QString& key)
{
    const JSONValue* value = find(key, true);
    if (value && value->is<bool>())
        return *value->as<bool>();
    m_ok = false;
    return false;
}

QDateTime Members::time(const QString& key)
{
    const JSONValue* value = find(key, true);
    const double* number = value ? value->as<double>() : nullptr;
    // Rounding is needed because the product can miss the whole number: 1.005 * 1000.0 comes out
    // just below 1005, which wholeNumber would refuse.
    const double scaled = number ? std::round(*number * 1000.0) : 0;
    const std::optional<qint64> milliseconds =
        number && std::isfinite(scaled) && std::abs(scaled) <= millisecondBound ? wholeNumber(scaled) : std::nullopt;
    if (!milliseconds) {
        m_ok = false;
        return {};
    }
    QDateTime moment = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
    if (!moment.isValid())
        m_ok = false;
    return moment;
}

QStringList Members::strings(const QString& key)
{
    const JSONValue* value = find(key, true);
    const JSONArray* array = value ? value->as<JSONArray>() : nullptr;
    if (!array) {
        m_ok = false;
        return {};
    }
    QStringList result;
    result.reserve(array->size());
    for (const JSONValue& element : *array) {
        // One wrong element fails the whole list: ["a", 2] gives an empty list and clears the
        // flag, not a list holding "a".
        if (!element.is<QString>()) {
            m_ok = false;
            return {};
        }
        result.append(*element.as<QString>());
    }
    return result;
}

std::optional<QByteArray> readFile(const QString& path)
{
    // The size is capped by readLimit, and the reason for a failure is dropped, so callers cannot
    // tell a missing file from an unreadable one.
    auto bytes = readBoundedFile(path, readLimit);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

QStringList files(const QString& folder, const QString& extension)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList result;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // The last suffix must match exactly, including case. A file named just ".json" has the
        // suffix "json" as well, hence the second test, which leaves it out for want of a base
        // name.
        if (entry.suffix() == extension && entry.fileName() != u'.' + extension)
            result.append(entry.filePath());
    }
    return result;
}

} // namespace NativeCloudStoreFiles
