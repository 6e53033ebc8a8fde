/*
 * Turns streamed calls or a whole value tree into UTF-8 JSON text in one growing byte array.
 * Values and container beginnings pass through beforeValue, which checks the call order and writes
 * an array element's separator; key takes care of separators in objects. An open streamed
 * container has a Level on a stack indexed by m_depth, while trees recurse and carry their depth
 * as an argument. Closing a streamed object looks for repeated keys and, when sorting, rearranges
 * the bytes already written. The first error is kept in m_error, stops further output and is
 * handed out by finish.
 */
#include "platform/JsonWriter.h"

#include "platform/JsonNumber.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

using Code = JsonError::Code;

// UTF-16 code unit order puts U+E000..U+FFFF after the surrogates of the characters above U+FFFF;
// moving the surrogates to the top of the range gives the order of Unicode scalar values.
char16_t scalarOrderUnit(char16_t unit)
{
    // Units below the surrogates keep their place. U+E000..U+FFFF move down to 0xD800..0xF7FF and
    // surrogates up to 0xF800..0xFFFF, so no two units collide: U+FF01 becomes 0xF701 and 0xD83D
    // becomes 0xF83D, which puts U+1F600 after U+FF01.
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}

// Equal keys are less in neither direction, so sorting with this puts duplicates side by side,
// where orderMembers looks for them.
bool scalarLess(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return scalarOrderUnit(a[i].unicode()) < scalarOrderUnit(b[i].unicode());
    }
    // A key that is the beginning of another sorts before it, as "a" before "ab".
    return a.size() < b.size();
}

// Whether a map's own (code unit) order might differ from scalar value order.
bool hasUnitsFromSurrogatesUp(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xD800; });
}

} // namespace

struct JsonWriter::Level {
    bool isObject = false;
    // Set by key and cleared by the value that follows. While it is set, neither another key nor
    // the end of the object is accepted.
    bool awaitingValue = false;
    // Raised only after the separator is written, because separate takes zero to mean that no
    // comma is needed.
    qsizetype count = 0;
    // Offset in m_out just past the opening bracket. An offset stays valid when the buffer
    // reallocates, a pointer would not.
    qsizetype contentStart = 0;
    // In the order of the calls, so that an index means the same member here and in starts.
    // Unsorted objects fill it too, for the duplicate check.
    std::vector<QString> keys;
    std::vector<qsizetype> starts; // sorted objects: where each member's text begins
};

JsonWriter::JsonWriter(JsonFormat format, int maxDepth)
    : m_format(format)
    , m_maxDepth(maxDepth)
{}

// Defined here because Level is incomplete in the header, and destroying the vector of levels
// needs the whole type.
JsonWriter::~JsonWriter() = default;

std::expected<QByteArray, JsonError> JsonWriter::write(const JSONValue& value, JsonFormat format)
{
    JsonWriter writer(format);
    writer.value(value);
    return writer.finish();
}

JsonWriter& JsonWriter::beginObject()
{
    beginContainer(true);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    endContainer(true);
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beginContainer(false);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    endContainer(false);
    return *this;
}

JsonWriter& JsonWriter::key(const QString& name)
{
    if (m_error)
        return *this;
    if (m_depth == 0 || !m_levels[m_depth - 1].isObject) {
        misuse("a key outside an object");
        return *this;
    }
    Level& top = m_levels[m_depth - 1];
    if (top.awaitingValue) {
        misuse("a key without a value");
        return *this;
    }
    // Sorted objects are written back to back and laid out when they close.
    if (m_format.sortKeys)
        top.starts.push_back(m_out.size());
    else
        separate(top);
    // The name is only recorded here; a repeated key is noticed when the object closes.
    top.keys.push_back(name);
    ++top.count;
    writeString(name);
    m_out.append(m_format.layout == JsonFormat::Layout::Pretty ? " : " : ":");
    top.awaitingValue = true;
    return *this;
}

JsonWriter& JsonWriter::value(const JSONValue& value)
{
    // m_depth counts the streamed containers around the tree, so the tree's own nesting adds to
    // them against the same limit.
    if (beforeValue())
        writeTree(value, m_depth);
    return *this;
}

JsonWriter& JsonWriter::value(QStringView text)
{
    if (beforeValue())
        writeString(text);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    if (!beforeValue())
        return *this;
    // In an array the separator is already written at this point. That does no harm, since finish
    // returns the error instead of the text.
    if (!std::isfinite(number))
        fail(JsonError::writing(Code::NonFiniteNumber));
    else
        JsonNumber::append(m_out, number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    if (beforeValue())
        m_out.append(flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::value(std::nullptr_t)
{
    if (beforeValue())
        m_out.append("null");
    return *this;
}

JsonWriter& JsonWriter::signedInteger(qint64 number)
{
    if (beforeValue())
        JsonNumber::appendInteger(m_out, number);
    return *this;
}

JsonWriter& JsonWriter::unsignedInteger(quint64 number)
{
    if (beforeValue())
        JsonNumber::appendInteger(m_out, number);
    return *this;
}

std::expected<QByteArray, JsonError> JsonWriter::finish()
{
    if (m_error)
        return std::unexpected(*m_error);
    // Catches both a writer that was given nothing and one with containers still open.
    if (!m_hasRoot || m_depth != 0) {
        misuse("finish before the outermost value is complete");
        return std::unexpected(*m_error);
    }
    if (m_format.layout == JsonFormat::Layout::Pretty)
        m_out.append('\n');
    QByteArray text = std::exchange(m_out, {});
    // The stored error makes a second finish, or a value written after the first, fail instead of
    // starting a new text in the emptied buffer.
    misuse("a call after finish");
    return text;
}

bool JsonWriter::beforeValue()
{
    if (m_error)
        return false;
    if (m_depth == 0) {
        if (m_hasRoot)
            return misuse("a second value after the outermost one");
        m_hasRoot = true;
        return true;
    }
    Level& top = m_levels[m_depth - 1];
    if (top.isObject) {
        if (!top.awaitingValue)
            return misuse("a value in an object without its key");
        // The key has already written the separator and raised the count, so only the flag is left
        // to clear.
        top.awaitingValue = false;
        return true;
    }
    separate(top);
    ++top.count;
    return true;
}

bool JsonWriter::beginContainer(bool isObject)
{
    if (!beforeValue())
        return false;
    // m_depth does not include the new container yet: with a limit of 512 the 512th nested
    // container is accepted and the 513th fails.
    if (m_depth >= m_maxDepth)
        return fail(JsonError::writing(Code::NestingTooDeep));
    m_out.append(isObject ? '{' : '[');
    // Levels are kept for reuse, so that writing many small objects allocates little.
    if (m_depth == qsizetype(m_levels.size()))
        m_levels.emplace_back();
    // The reference is taken after emplace_back, which may move the levels. A reused level still
    // holds the state of an earlier container, so all its fields are reset; clear keeps the
    // capacity of the vectors.
    Level& level = m_levels[m_depth++];
    level.isObject = isObject;
    level.awaitingValue = false;
    level.count = 0;
    level.contentStart = m_out.size();
    level.keys.clear();
    level.starts.clear();
    return true;
}

bool JsonWriter::endContainer(bool isObject)
{
    if (m_error)
        return false;
    if (m_depth == 0 || m_levels[m_depth - 1].isObject != isObject)
        return misuse(isObject ? "an object end without its beginning" : "an array end without its beginning");
    Level& top = m_levels[m_depth - 1];
    if (top.awaitingValue)
        return misuse("a key without a value");
    // This has to run while m_depth still counts the object, because separate indents by it, and
    // before the closing line break, which would otherwise be taken for part of the last member.
    if (isObject && !orderMembers(top))
        return false;
    // Containers without content skip the line break and stay [] or {}.
    if (top.count > 0 && m_format.layout == JsonFormat::Layout::Pretty) {
        m_out.append('\n');
        indent(m_depth - 1);
    }
    m_out.append(isObject ? '}' : ']');
    --m_depth;
    return true;
}

// Refuses a repeated key and, for sorted objects, lays the members out in key order.
bool JsonWriter::orderMembers(Level& level)
{
    const qsizetype count = qsizetype(level.keys.size());
    // Up to 16 keys are compared pair by pair, at most 120 comparisons, without sorting. Longer
    // objects are sorted even when their layout stays as written, to bring equal keys together.
    if (!m_format.sortKeys && count <= 16) {
        for (qsizetype i = 1; i < count; ++i) {
            for (qsizetype j = 0; j < i; ++j) {
                if (level.keys[i] == level.keys[j])
                    return fail(JsonError::writing(Code::DuplicateKey, level.keys[i]));
            }
        }
        return true;
    }
    // One buffer serves all objects. That works because an inner object is closed and laid out
    // before the one around it, so two uses never overlap.
    std::vector<qsizetype>& order = m_order;
    order.resize(count);
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted rather than the keys, so that starts can still be looked up by member.
    std::sort(order.begin(), order.end(),
              [&level](qsizetype a, qsizetype b) { return scalarLess(level.keys[a], level.keys[b]); });
    for (qsizetype i = 1; i < count; ++i) {
        if (level.keys[order[i - 1]] == level.keys[order[i]])
            return fail(JsonError::writing(Code::DuplicateKey, level.keys[order[i]]));
    }
    // Unsorted objects needed only the duplicate check; their text is already in place.
    if (!m_format.sortKeys || count == 0)
        return true;

    // The members are copied out, then appended again in key order with separators. For compact
    // {"b":1,"a":2} the content is "b":1"a":2, with starts 1 and 6 and contentStart 1. The order
    // is 1, 0, so bytes 5 to 10 go first, then a comma, then bytes 0 to 5.
    QByteArray& written = m_scratch;
    written.resize(m_out.size() - level.contentStart);
    std::copy(m_out.cbegin() + level.contentStart, m_out.cend(), written.begin());
    m_out.truncate(level.contentStart);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype member = order[i];
        const qsizetype begin = level.starts[member] - level.contentStart;
        // A member reaches to the start of the one written after it, and the last one to the end
        // of the copy.
        const qsizetype end = member + 1 < count ? level.starts[member + 1] - level.contentStart : written.size();
        // separate decides on the comma by count, so count stands in for the position being
        // written. It is restored after the loop because endContainer tests it.
        level.count = i;
        separate(level);
        m_out.append(written.constData() + begin, end - begin);
    }
    level.count = count;
    return true;
}

void JsonWriter::separate(Level& level)
{
    if (level.count > 0)
        m_out.append(',');
    // The line break comes before the first entry too; only the comma depends on the count.
    if (m_format.layout == JsonFormat::Layout::Pretty) {
        m_out.append('\n');
        indent(m_depth);
    }
}

void JsonWriter::indent(qsizetype depth)
{
    m_out.append(depth * 2, ' ');
}

// `depth` is the number of containers around the value.
void JsonWriter::writeTree(const JSONValue& value, qsizetype depth)
{
    if (m_error)
        return;
    const bool pretty = m_format.layout == JsonFormat::Layout::Pretty;
    // Trees do not touch m_depth or the levels, so this does the work of separate from the depth
    // argument. Entries are indented one step deeper than their brackets.
    auto separator = [&](bool first) {
        if (!first)
            m_out.append(',');
        if (pretty) {
            m_out.append('\n');
            indent(depth + 1);
        }
    };
    auto close = [&](bool empty, char bracket) {
        if (!empty && pretty) {
            m_out.append('\n');
            indent(depth);
        }
        m_out.append(bracket);
    };

    if (const auto* array = value.as<JSONArray>()) {
        // The same limit as in beginContainer; here it also bounds the recursion.
        if (depth >= m_maxDepth) {
            fail(JsonError::writing(Code::NestingTooDeep));
            return;
        }
        m_out.append('[');
        for (qsizetype i = 0; i < array->size() && !m_error; ++i) {
            separator(i == 0);
            writeTree(array->at(i), depth + 1);
        }
        close(array->isEmpty(), ']');
    } else if (const auto* object = value.as<JSONObject>()) {
        if (depth >= m_maxDepth) {
            fail(JsonError::writing(Code::NestingTooDeep));
            return;
        }
        auto writeMember = [&](bool first, const QString& key, const JSONValue& member) {
            separator(first);
            writeString(key);
            m_out.append(pretty ? " : " : ":");
            writeTree(member, depth + 1);
        };
        m_out.append('{');
        bool reorder = false;
        for (auto it = object->cbegin(); it != object->cend() && !reorder; ++it)
            reorder = hasUnitsFromSurrogatesUp(it.key());
        if (!reorder) {
            for (auto it = object->cbegin(); it != object->cend() && !m_error; ++it)
                writeMember(it == object->cbegin(), it.key(), it.value());
        } else {
            // Iterators are sorted, so neither keys nor values are copied, and the object itself
            // stays as it is.
            QList<JSONObject::const_iterator> members;
            for (auto it = object->cbegin(); it != object->cend(); ++it)
                members.append(it);
            std::sort(members.begin(), members.end(),
                      [](const auto& a, const auto& b) { return scalarLess(a.key(), b.key()); });
            for (qsizetype i = 0; i < members.size() && !m_error; ++i)
                writeMember(i == 0, members[i].key(), members[i].value());
        }
        close(object->isEmpty(), '}');
    } else if (const auto* text = value.as<QString>()) {
        writeString(*text);
    } else if (const auto* number = value.as<double>()) {
        if (!std::isfinite(*number))
            fail(JsonError::writing(Code::NonFiniteNumber));
        else
            JsonNumber::append(m_out, *number);
    } else if (const auto* flag = value.as<bool>()) {
        m_out.append(*flag ? "true" : "false");
    } else {
        // A value that matched none of the types above is written as null.
        m_out.append("null");
    }
}

void JsonWriter::writeString(QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype size = text.size();
    const qsizetype oldSize = m_out.size();
    // At most six bytes per code unit (\u001f), plus the quotation marks.
    m_out.resize(oldSize + 6 * size + 2);
    // Taken after the resize, which may move the buffer. The loop then writes through the pointer
    // without further size checks, relying on the six bytes reserved for each unit.
    char* const base = m_out.data();
    char* out = base + oldSize;
    const char16_t* units = text.utf16();

    *out++ = '"';
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            if (unit >= 0x20 && unit != '"' && unit != '\\' && (unit != '/' || !m_format.escapeSlashes)) {
                *out++ = char(unit);
                continue;
            }
            *out++ = '\\';
            switch (unit) {
            case '"':
                *out++ = '"';
                break;
            case '\\':
                *out++ = '\\';
                break;
            case '/':
                *out++ = '/';
                break;
            case '\b':
                *out++ = 'b';
                break;
            case '\f':
                *out++ = 'f';
                break;
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[unit >> 4];
                *out++ = hex[unit & 0xF];
            }
        } else if (unit < 0x800) {
            *out++ = char(0xC0 | unit >> 6);
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00
                   && units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // written as F0 9F 98 80; the extra step of i skips the second half.
            const char32_t scalar = 0x10000 + (char32_t(unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
            *out++ = char(0xF0 | scalar >> 18);
            *out++ = char(0x80 | (scalar >> 12 & 0x3F));
            *out++ = char(0x80 | (scalar >> 6 & 0x3F));
            *out++ = char(0x80 | (scalar & 0x3F));
        } else {
            // A surrogate that reaches this branch has no partner, as pairs were taken above.
            const char16_t scalar = unit >= 0xD800 && unit <= 0xDFFF ? u'\uFFFD' : unit;
            *out++ = char(0xE0 | scalar >> 12);
            *out++ = char(0x80 | (scalar >> 6 & 0x3F));
            *out++ = char(0x80 | (scalar & 0x3F));
        }
    }
    *out++ = '"';
    // Cuts off the unused part of the reservation: "a" reserves 8 bytes and uses 3.
    m_out.truncate(out - base);
}

bool JsonWriter::fail(JsonError error)
{
    // Later errors are dropped, so finish reports the cause and not what followed from it. The
    // result is always false, which lets callers return it directly.
    if (!m_error)
        m_error = std::move(error);
    return false;
}

bool JsonWriter::misuse(const char* what)
{
    return fail(JsonError::writing(Code::MisusedWriter, QString::fromLatin1(what)));
}
