#pragma once

#include "platform/JSONValue.h"
#include "platform/JsonError.h"
#include "platform/JsonReader.h"

#include <QByteArray>
#include <QString>

#include <concepts>
#include <expected>
#include <optional>
#include <type_traits>
#include <vector>

// How JSON text is laid out.
struct JsonFormat {
    enum class Layout {
        // Each member and element on its own line, two spaces per level, `"key" : value`, empty
        // containers as [] and {}, and one line feed after the whole text.
        Pretty,
        // No whitespace at all.
        Compact,
    };

    Layout layout = Layout::Pretty;
    // Orders the members of streamed objects too; tree objects are always ordered (see JsonWriter).
    bool sortKeys = false;
    // Writes "/" as "\/" inside strings.
    bool escapeSlashes = false;

    // Script files: pretty, members in the order the caller writes them, "/" as it stands.
    static JsonFormat scriptFile() { return {Layout::Pretty, false, false}; }
    // Content hashes and stores: compact, every object sorted, "/" escaped. Equal values give equal bytes.
    static JsonFormat canonical() { return {Layout::Compact, true, true}; }
};

// Writes JSON text, either a whole `JSONValue` tree at once (`write`) or streamed, so that records can
// put their known keys in a fixed order and then their unrecognised ones:
//
//     JsonWriter w(JsonFormat::scriptFile());
//     w.beginObject();
//     w.member(u"id"_s, element.id);              // integers are written as integers
//     w.member(u"omitted"_s, element.omitted);    // an empty std::optional writes nothing
//     w.member(u"text"_s, element.text);
//     for (auto it = unknown.cbegin(); it != unknown.cend(); ++it)
//         w.member(it.key(), it.value());         // any JSONValue tree
//     w.endObject();
//     std::expected<QByteArray, JsonError> bytes = w.finish();
//
// Members of `JSONObject` trees are written in Unicode scalar value order of their keys, so a tree
// always gives the same bytes; with `sortKeys` streamed objects are ordered the same way.
//
// Strings are written as UTF-8, escaping only the quotation mark, the backslash and control characters
// (\b \f \n \r \t, else \u00xx), plus "/" when asked. An unpaired surrogate in a QString, which UTF-8
// can't carry, is written as U+FFFD.
//
// The first failure sticks: later calls do nothing and `finish()` reports it. Failures are a number that
// is not finite, nesting deeper than the reader accepts (so whatever is written can be read back), a
// key written twice in one object, and calls out of order.
class JsonWriter {
public:
    explicit JsonWriter(JsonFormat format = JsonFormat::scriptFile(), int maxDepth = JsonReader::defaultMaxDepth);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    static std::expected<QByteArray, JsonError> write(const JSONValue& value, JsonFormat format);

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // Inside an object: the next value belongs to this key.
    JsonWriter& key(const QString& name);

    JsonWriter& value(const JSONValue& value);
    JsonWriter& value(const QString& text) { return value(QStringView(text)); }
    JsonWriter& value(QStringView text);
    JsonWriter& value(double number);
    JsonWriter& value(bool flag);
    JsonWriter& value(std::nullptr_t);
    JsonWriter& value(const char*) = delete; // say u"…"_s, so a literal never becomes a bool

    // Integers are written as plain decimal integers.
    template<std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>)
    JsonWriter& value(T number)
    {
        if constexpr (std::is_signed_v<T>)
            return signedInteger(qint64(number));
        else
            return unsignedInteger(quint64(number));
    }

    template<typename T> JsonWriter& member(const QString& name, const T& v)
    {
        key(name);
        return value(v);
    }

    template<typename T> JsonWriter& member(const QString& name, const std::optional<T>& v)
    {
        if (v)
            member(name, *v);
        return *this;
    }

    bool hasFailed() const { return m_error.has_value(); }

    // The finished text, or the first failure. Call once, after the outermost value is complete.
    std::expected<QByteArray, JsonError> finish();

private:
    struct Level;

    JsonWriter& signedInteger(qint64 number);
    JsonWriter& unsignedInteger(quint64 number);
    bool beforeValue();
    bool beginContainer(bool isObject);
    bool endContainer(bool isObject);
    void separate(Level& level);
    void indent(qsizetype depth);
    bool orderMembers(Level& level);
    void writeTree(const JSONValue& value, qsizetype depth);
    void writeString(QStringView text);
    bool fail(JsonError error);
    bool misuse(const char* what);

    JsonFormat m_format;
    int m_maxDepth;
    QByteArray m_out;
    std::vector<Level> m_levels;
    qsizetype m_depth = 0;
    std::vector<qsizetype> m_order;
    QByteArray m_scratch;
    bool m_hasRoot = false;
    std::optional<JsonError> m_error;
};
