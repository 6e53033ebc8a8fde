#include "platform/JsonReader.h"

#include "platform/JsonNumber.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

using Code = JsonError::Code;

int hexValue(uchar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(uchar c)
{
    return c >= '0' && c <= '9';
}

class Parser {
public:
    Parser(QByteArrayView bytes, int maxDepth)
        : m_data(reinterpret_cast<const uchar*>(bytes.data())), m_size(bytes.size()), m_maxDepth(maxDepth)
    {
    }

    std::expected<JSONValue, JsonError> run();

private:
    // One open array or object; values are moved into it as they complete.
    struct Frame {
        bool isObject = false;
        JSONArray array;
        JSONObject object;
        QString key;
    };

    enum class Step { Opened, Completed, Failed };

    Step readValueStart(JSONValue& value);
    bool readMemberKey();
    bool readString(QString& out);
    bool decodeString(qsizetype begin, qsizetype end, QString& out);
    bool readNumber(JSONValue& value);
    bool readWord(std::string_view word);

    void skipWhitespace()
    {
        while (m_pos < m_size) {
            const uchar c = m_data[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    bool fail(Code code, qsizetype offset)
    {
        if (!m_error)
            m_error = JsonError::reading(code, offset);
        return false;
    }

    bool failHere()
    {
        return fail(m_pos < m_size ? Code::UnexpectedCharacter : Code::UnexpectedEnd, m_pos);
    }

    const uchar* m_data;
    qsizetype m_size;
    int m_maxDepth;
    qsizetype m_pos = 0;
    std::vector<Frame> m_stack;
    std::optional<JsonError> m_error;
};

std::expected<JSONValue, JsonError> Parser::run()
{
    if (m_size >= 3 && m_data[0] == 0xEF && m_data[1] == 0xBB && m_data[2] == 0xBF)
        m_pos = 3;

    for (;;) {
        skipWhitespace();
        JSONValue value;
        const Step step = readValueStart(value);
        if (step == Step::Failed)
            return std::unexpected(*m_error);
        if (step == Step::Opened)
            continue;

        // A value is complete: hand it to its container, closing containers as their ends arrive.
        for (;;) {
            if (m_stack.empty()) {
                skipWhitespace();
                if (m_pos != m_size)
                    return std::unexpected(JsonError::reading(Code::TrailingData, m_pos));
                return value;
            }
            Frame& top = m_stack.back();
            if (top.isObject)
                top.object.insert(top.key, std::move(value));
            else
                top.array.append(std::move(value));

            skipWhitespace();
            if (m_pos < m_size && m_data[m_pos] == ',') {
                ++m_pos;
                if (top.isObject && !readMemberKey())
                    return std::unexpected(*m_error);
                break;
            }
            if (m_pos < m_size && m_data[m_pos] == (top.isObject ? '}' : ']')) {
                ++m_pos;
                value = top.isObject ? JSONValue(std::move(top.object)) : JSONValue(std::move(top.array));
                m_stack.pop_back();
                continue;
            }
            failHere();
            return std::unexpected(*m_error);
        }
    }
}

// Reads a scalar whole, or opens a container (and, in an object, reads the first key).
Parser::Step Parser::readValueStart(JSONValue& value)
{
    if (m_pos >= m_size)
        return failHere(), Step::Failed;

    const uchar c = m_data[m_pos];
    if (c == '{' || c == '[') {
        if (int(m_stack.size()) >= m_maxDepth)
            return fail(Code::TooDeep, m_pos), Step::Failed;
        ++m_pos;
        const bool isObject = c == '{';
        skipWhitespace();
        if (m_pos < m_size && m_data[m_pos] == (isObject ? '}' : ']')) {
            ++m_pos;
            value = isObject ? JSONValue(JSONObject()) : JSONValue(JSONArray());
            return Step::Completed;
        }
        m_stack.emplace_back().isObject = isObject;
        if (isObject && !readMemberKey())
            return Step::Failed;
        return Step::Opened;
    }
    if (c == '"') {
        QString text;
        if (!readString(text))
            return Step::Failed;
        value = std::move(text);
        return Step::Completed;
    }
    if (c == '-' || isDigit(c))
        return readNumber(value) ? Step::Completed : Step::Failed;
    if (c == 't' && readWord("true")) {
        value = true;
        return Step::Completed;
    }
    if (c == 'f' && readWord("false")) {
        value = false;
        return Step::Completed;
    }
    if (c == 'n' && readWord("null")) {
        value = nullptr;
        return Step::Completed;
    }
    return failHere(), Step::Failed;
}

// Reads `"key" :` into the open object, leaving the cursor before the member's value.
bool Parser::readMemberKey()
{
    skipWhitespace();
    if (m_pos >= m_size || m_data[m_pos] != '"')
        return failHere();
    if (!readString(m_stack.back().key))
        return false;
    skipWhitespace();
    if (m_pos >= m_size || m_data[m_pos] != ':')
        return failHere();
    ++m_pos;
    return true;
}

bool Parser::readWord(std::string_view word)
{
    for (size_t i = 0; i < word.size(); ++i) {
        if (m_pos + qsizetype(i) >= m_size)
            return fail(Code::UnexpectedEnd, m_size);
        if (m_data[m_pos + i] != uchar(word[i]))
            return fail(Code::UnexpectedCharacter, m_pos + i);
    }
    m_pos += word.size();
    return true;
}

bool Parser::readNumber(JSONValue& value)
{
    const qsizetype start = m_pos;
    auto digits = [this] {
        const qsizetype from = m_pos;
        while (m_pos < m_size && isDigit(m_data[m_pos]))
            ++m_pos;
        return m_pos > from;
    };
    if (m_data[m_pos] == '-')
        ++m_pos;
    if (m_pos < m_size && m_data[m_pos] == '0')
        ++m_pos;
    else if (!digits())
        return fail(Code::InvalidNumber, start);
    if (m_pos < m_size && m_data[m_pos] == '.') {
        ++m_pos;
        if (!digits())
            return fail(Code::InvalidNumber, start);
    }
    if (m_pos < m_size && (m_data[m_pos] == 'e' || m_data[m_pos] == 'E')) {
        ++m_pos;
        if (m_pos < m_size && (m_data[m_pos] == '+' || m_data[m_pos] == '-'))
            ++m_pos;
        if (!digits())
            return fail(Code::InvalidNumber, start);
    }
    const auto number =
        JsonNumber::fromText(std::string_view(reinterpret_cast<const char*>(m_data) + start, m_pos - start));
    if (!number)
        return fail(Code::NumberOutOfRange, start);
    value = *number;
    return true;
}

bool Parser::readString(QString& out)
{
    // First find the closing quotation mark; most strings are plain ASCII and are taken in one go.
    const qsizetype begin = m_pos + 1;
    bool plain = true;
    qsizetype i = begin;
    for (;;) {
        if (i >= m_size)
            return fail(Code::UnexpectedEnd, m_size);
        const uchar c = m_data[i];
        if (c == '"')
            break;
        if (c < 0x20)
            return fail(Code::ControlCharacter, i);
        if (c == '\\') {
            plain = false;
            i += 2;
            continue;
        }
        if (c >= 0x80)
            plain = false;
        ++i;
    }
    const qsizetype end = i;
    if (plain)
        out = QString::fromLatin1(reinterpret_cast<const char*>(m_data) + begin, end - begin);
    else if (!decodeString(begin, end, out))
        return false;
    m_pos = end + 1;
    return true;
}

// Decodes escapes and UTF-8 between the quotation marks. No byte sequence gives more UTF-16 code units
// than it has bytes, so the byte count bounds the result.
bool Parser::decodeString(qsizetype begin, qsizetype end, QString& out)
{
    out.resize(end - begin);
    char16_t* const start = reinterpret_cast<char16_t*>(out.data());
    char16_t* dst = start;

    auto hex4 = [this, end](qsizetype at) -> int {
        if (at + 4 > end)
            return -1;
        int unit = 0;
        for (qsizetype k = at; k < at + 4; ++k) {
            const int digit = hexValue(m_data[k]);
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    };
    auto continuation = [this, end](qsizetype at, uchar low = 0x80, uchar high = 0xBF) {
        return at < end && m_data[at] >= low && m_data[at] <= high;
    };

    qsizetype j = begin;
    while (j < end) {
        const uchar c = m_data[j];
        if (c < 0x80 && c != '\\') {
            *dst++ = c;
            ++j;
        } else if (c == '\\') {
            char16_t unit = 0;
            switch (m_data[j + 1]) {
            case '"': unit = u'"'; break;
            case '\\': unit = u'\\'; break;
            case '/': unit = u'/'; break;
            case 'b': unit = u'\b'; break;
            case 'f': unit = u'\f'; break;
            case 'n': unit = u'\n'; break;
            case 'r': unit = u'\r'; break;
            case 't': unit = u'\t'; break;
            case 'u': {
                const int first = hex4(j + 2);
                if (first < 0)
                    return fail(Code::InvalidEscape, j);
                if (first >= 0xDC00 && first <= 0xDFFF)
                    return fail(Code::LoneSurrogate, j);
                if (first >= 0xD800 && first <= 0xDBFF) {
                    const bool escaped = j + 7 < end && m_data[j + 6] == '\\' && m_data[j + 7] == 'u';
                    const int second = escaped ? hex4(j + 8) : -1;
                    if (second < 0xDC00 || second > 0xDFFF)
                        return fail(Code::LoneSurrogate, j);
                    *dst++ = char16_t(first);
                    *dst++ = char16_t(second);
                    j += 12;
                    continue;
                }
                *dst++ = char16_t(first);
                j += 6;
                continue;
            }
            default:
                return fail(Code::InvalidEscape, j);
            }
            *dst++ = unit;
            j += 2;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!continuation(j + 1))
                return fail(Code::InvalidUtf8, j);
            *dst++ = char16_t((c & 0x1F) << 6 | (m_data[j + 1] & 0x3F));
            j += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // No overlong forms (E0 80..9F) and no encoded surrogates (ED A0..BF).
            const uchar low = c == 0xE0 ? 0xA0 : 0x80;
            const uchar high = c == 0xED ? 0x9F : 0xBF;
            if (!continuation(j + 1, low, high) || !continuation(j + 2))
                return fail(Code::InvalidUtf8, j);
            *dst++ = char16_t((c & 0x0F) << 12 | (m_data[j + 1] & 0x3F) << 6 | (m_data[j + 2] & 0x3F));
            j += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // No overlong forms (F0 80..8F) and nothing above U+10FFFF (F4 90..BF).
            const uchar low = c == 0xF0 ? 0x90 : 0x80;
            const uchar high = c == 0xF4 ? 0x8F : 0xBF;
            if (!continuation(j + 1, low, high) || !continuation(j + 2) || !continuation(j + 3))
                return fail(Code::InvalidUtf8, j);
            const char32_t scalar = char32_t(c & 0x07) << 18 | char32_t(m_data[j + 1] & 0x3F) << 12
                                    | char32_t(m_data[j + 2] & 0x3F) << 6 | char32_t(m_data[j + 3] & 0x3F);
            *dst++ = char16_t(0xD800 + ((scalar - 0x10000) >> 10));
            *dst++ = char16_t(0xDC00 + ((scalar - 0x10000) & 0x3FF));
            j += 4;
        } else {
            return fail(Code::InvalidUtf8, j);
        }
    }
    out.truncate(dst - start);
    return true;
}

} // namespace

std::expected<JSONValue, JsonError> JsonReader::read(QByteArrayView bytes, int maxDepth)
{
    return Parser(bytes, maxDepth).run();
}
