/*
 * Keeps the failure list in memory and mirrors it as JSON in the defaults. A newly recorded
 * failure and a stored entry read at start both pass through normalised(), so they meet the same
 * rules for code, name, status and time. append() adds under the list lock, trims to the capacity,
 * then stores a fresh copy of the list under a separate write lock. Readers walk a copy from
 * entries(), so they hold no lock while doing so.
 */
#include "reporting/support/NativeSupportLog.h"

#include "errors/NativeAPIFailure.h"
#include "errors/NativeAnyError.h"
#include "reporting/support/NativeSupportCode.h"
#include "platform/Defaults.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <cmath>
#include <cxxabi.h>
#include <memory>

namespace {

// The reference date of the stored form: 2001-01-01 00:00:00 UTC, in milliseconds since 1970.
constexpr qint64 referenceMSecs = 978'307'200'000;

// A number outside 100 to 599, such as 0 or 600, becomes absent; the entry itself is still kept.
std::optional<int> possibleStatus(std::optional<int> status)
{
    if (status && *status >= 100 && *status <= 599)
        return status;
    return std::nullopt;
}

NativeSupportLog::Entry normalised(const std::optional<QString>& code, const QString& name, std::optional<int> status,
                                   const QDateTime& at)
{
    // A failure always has a time: a caller's invalid one stands for now rather than keeping the
    // list from being stored.
    return {NativeSupportCode::validated(code), NativeSupportLog::safeName(name), possibleStatus(status),
            at.isValid() ? at.toUTC() : QDateTime::currentDateTimeUtc()};
}

// __cxa_demangle allocates its result with malloc, so the pointer carries free as its deleter.
// When demangling fails, the raw name stands in.
QString demangled(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? QString::fromLatin1(text.get()) : QString::fromLatin1(type.name());
}

// "ns::Box<ns::Int>" gives "Box<ns::Int>": the namespaces and enclosing classes of the type itself
// go, as the log names a type without its module.
QString withoutScope(const QString& typeName)
{
    // The search stops at the first "<", so a "::" inside template arguments is not taken for the
    // type's own scope. In "ns::Box<ns::Int>" end is 7, the last "::" before it is at 2, and the
    // text from 4 on is kept.
    qsizetype end = typeName.indexOf(u'<');
    if (end < 0)
        end = typeName.size();
    const qsizetype scope = typeName.lastIndexOf(QLatin1StringView("::"), end - 1);
    return scope < 0 ? typeName : typeName.mid(scope + 2);
}

std::optional<QByteArray> encode(const QList<NativeSupportLog::Entry>& entries)
{
    JsonWriter writer(JsonFormat{JsonFormat::Layout::Compact, false, false});
    writer.beginArray();
    for (const NativeSupportLog::Entry& entry : entries) {
        writer.beginObject();
        writer.member(QStringLiteral("supportCode"), entry.supportCode);
        writer.member(QStringLiteral("errorName"), entry.errorName);
        writer.member(QStringLiteral("status"), entry.status);
        // Seconds with a fraction: an entry 1500 ms after the reference date is written as 1.5,
        // and decode() multiplies and rounds to get the milliseconds back.
        writer.member(QStringLiteral("at"), double(entry.at.toMSecsSinceEpoch() - referenceMSecs) / 1000.0);
        writer.endObject();
    }
    writer.endArray();
    auto bytes = writer.finish();
    return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
}

// The whole list, or nothing when any part of it does not read.
std::optional<QList<NativeSupportLog::Entry>> decode(const QByteArray& data)
{
    const auto document = JsonReader::read(data);
    const JSONArray* array = document ? document->as<JSONArray>() : nullptr;
    if (!array)
        return std::nullopt;
    QList<NativeSupportLog::Entry> entries;
    for (const JSONValue& value : *array) {
        const JSONObject* object = value.as<JSONObject>();
        if (!object)
            return std::nullopt;
        // Points into the parsed document, so the result is usable only while that document lives;
        // null means the key is missing.
        const auto field = [object](const char* key) -> const JSONValue* {
            const auto it = object->constFind(QString::fromLatin1(key));
            return it == object->cend() ? nullptr : &*it;
        };
        const JSONValue* name = field("errorName");
        const JSONValue* at = field("at");
        // Name and time are required. One entry without them rejects the whole list, not just
        // itself.
        if (!name || !name->is<QString>() || !at || !at->is<double>())
            return std::nullopt;
        std::optional<QString> code;
        if (const JSONValue* given = field("supportCode"); given && !given->isNull()) {
            if (!given->is<QString>())
                return std::nullopt;
            code = *given->as<QString>();
        }
        std::optional<int> status;
        if (const JSONValue* given = field("status"); given && !given->isNull()) {
            const double* number = given->as<double>();
            // A fraction such as 404.5 rejects the list, and the 1e9 bound keeps the conversion to
            // int in range. A whole number like 700 passes here, and normalised() then drops it
            // while keeping the entry.
            if (!number || *number != std::trunc(*number) || std::abs(*number) > 1e9)
                return std::nullopt;
            status = int(*number);
        }
        // Rounding, not truncating, keeps a product that falls just under a whole millisecond from
        // losing one on each load.
        const QDateTime when =
            QDateTime::fromMSecsSinceEpoch(referenceMSecs + std::llround(*at->as<double>() * 1000.0), Qt::UTC);
        entries.append(normalised(code, *name->as<QString>(), status, when));
    }
    return entries;
}

} // namespace

NativeSupportLog::NativeSupportLog(Defaults* defaults)
    : m_defaults(defaults)
{
    if (!m_defaults)
        return;
    const auto data = m_defaults->dataValue(QString::fromLatin1(defaultsKey));
    if (!data)
        return;
    // A stored list that does not decode leaves the log empty, and the next recorded failure
    // overwrites it. One that is too long loses its oldest entries: of 25, the first 5 go.
    if (auto entries = decode(*data)) {
        if (entries->size() > capacity)
            entries->remove(0, entries->size() - capacity);
        m_stored = std::move(*entries);
    }
}

void NativeSupportLog::record(const NativeAnyError& error, std::optional<QString> supportCode,
                              std::optional<int> status, const QDateTime& at)
{
    // The error's own code is used only when the caller gave none. A given code that turns out
    // invalid is dropped later, not replaced by the error's.
    if (!supportCode)
        supportCode = error.supportCode();
    if (!status)
        status = error.httpStatus();
    // name() has already made the name safe; the second pass in normalised() leaves such a name
    // unchanged.
    append(normalised(supportCode, name(error), status, at));
}

void NativeSupportLog::record(const QString& errorName, std::optional<QString> supportCode, std::optional<int> status,
                              const QDateTime& at)
{
    append(normalised(supportCode, errorName, status, at));
}

void NativeSupportLog::record(const QString& errorName, const QDateTime& at)
{
    append(normalised(std::nullopt, errorName, std::nullopt, at));
}

void NativeSupportLog::append(const Entry& entry)
{
    {
        QMutexLocker lock(&m_lock);
        m_stored.append(entry);
        if (m_stored.size() > capacity)
            m_stored.remove(0, m_stored.size() - capacity);
    }
    // Each writer stores the list as it is when its turn comes, so the last write always holds every
    // entry recorded before it, whichever thread gets here first. The list lock is not held while
    // the defaults are written (and tell their observers).
    QMutexLocker writing(&m_writeLock);
    // entries() takes the list lock briefly for its copy. The write lock is recursive, so an
    // observer told by setData() can record another failure on the same thread without deadlock.
    const auto data = encode(entries());
    // When encoding fails or there are no defaults, the entry still stays in memory.
    if (!data || !m_defaults)
        return;
    m_defaults->setData(QString::fromLatin1(defaultsKey), *data);
}

QList<QString> NativeSupportLog::recentSupportCodes(int limit) const
{
    const QList<Entry> all = entries();
    QList<QString> codes;
    // Entries without a code are passed over and do not count towards the limit. A limit of zero
    // or less gives an empty list.
    for (auto it = all.crbegin(); it != all.crend() && codes.size() < limit; ++it) {
        if (it->supportCode)
            codes.append(*it->supportCode);
    }
    return codes;
}

QList<NativeSupportLog::Entry> NativeSupportLog::entries() const
{
    QMutexLocker lock(&m_lock);
    return m_stored;
}

std::weak_ptr<NativeSupportLog> NativeSupportLog::held()
{
    // The aliasing constructor shares the count of m_alive but points at this log, so releasing it
    // never deletes the log. A locked reference likewise keeps only the marker alive, not the log,
    // and must not be held past the point where the log can go.
    return std::shared_ptr<NativeSupportLog>(m_alive, this);
}

QString NativeSupportLog::name(const NativeAnyError& error)
{
    // These two get fixed names, independent of what their C++ types are called.
    if (error.as<NativeAPIFailure>())
        return safeName(QStringLiteral("NativeCloudError"));
    if (error.as<NativeURLError>())
        return safeName(QStringLiteral("URLError"));
    return safeName(withoutScope(demangled(error.type())));
}

QString NativeSupportLog::safeName(const QString& name)
{
    const QString part = name.left(name.indexOf(u'<') < 0 ? name.size() : name.indexOf(u'<'));
    const auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    // The empty test must come first, because front() needs at least one character.
    bool safe = !part.isEmpty() && part.size() <= 80 && isLetter(part.front());
    // Plain ASCII ranges are used because QChar's own letter test accepts other scripts too.
    // "shared_editor.edit_failed" passes, while "ns::Box" gives "Error" because of the colons.
    for (qsizetype i = 0; safe && i < part.size(); ++i) {
        const QChar c = part.at(i);
        safe = isLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.';
    }
    return safe ? part : QStringLiteral("Error");
}
