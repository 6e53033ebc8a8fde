#pragma once

#include "platform/JSONValue.h"
#include "platform/JsonWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the cloud stores share: their strict member reading, their one writer layout, and reading and
// listing their folders.
namespace NativeCloudStoreFiles {

// No store file is anywhere near this; a larger one is not ours and is skipped unread.
inline constexpr qint64 readLimit = 128 * 1024 * 1024;

// Compact, keys sorted, "/" written as "\/", no final newline.
inline JsonFormat format()
{
    return JsonFormat::canonical();
}
// A finished writer's bytes; the stores only write strings, booleans, integers and finite times.
QByteArray finish(JsonWriter& writer);
// Seconds since 1970 as a JSON number.
double seconds(const QDateTime& moment);

// Reads the members of one decoded object strictly: a required member that is missing or of the wrong
// type, or an optional one of the wrong type, marks the whole object as unreadable (ok() false). Optional
// members may be absent or null. Whole numbers are numbers without a fraction inside the 64-bit range.
class Members {
public:
    // Nothing unless `bytes` is one JSON object.
    static std::optional<Members> read(QByteArrayView bytes);

    QString string(const QString& key);
    std::optional<QString> optionalString(const QString& key);
    qint64 integer(const QString& key);
    std::optional<qint64> optionalInteger(const QString& key);
    bool boolean(const QString& key);
    // Any finite number of seconds since 1970, to the millisecond.
    QDateTime time(const QString& key);
    QStringList strings(const QString& key);

    bool ok() const { return m_ok; }

private:
    explicit Members(JSONObject object)
        : m_object(std::move(object))
    {}
    const JSONValue* find(const QString& key, bool required);

    JSONObject m_object;
    bool m_ok = true;
};

// Reads a store file whole, or nothing when it is missing, unreadable or too large.
std::optional<QByteArray> readFile(const QString& path);
// The regular files (hidden ones too) of `folder` whose extension is exactly `extension`, in listing
// order; empty when the folder cannot be listed.
QStringList files(const QString& folder, const QString& extension);

} // namespace NativeCloudStoreFiles
