#include "platform/JsonReader.h"

#include "platform/JsonNumber.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Code units compared inline, in the order QString's own comparison gives.
std::u16string_view units(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size())};
}

// Keys and short values repeat throughout a document ("id", "type", "dialogue"); handing out one shared
// QString for each saves an allocation per occurrence. Direct-mapped and bounded, so a text seen once
// costs only a missed look-up.
class ShortStrings {
public:
    static constexpr qsizetype maxLength = 16;

    // The bytes are plain ASCII, 1 to maxLength of them, and `readable` bytes from `bytes` on lie in the
    // input (at least one more than `size`, the closing quotation mark).
    QString get(const uchar* bytes, qsizetype size, qsizetype readable)
    {
        // The text as two words, zero past its end; with the size, they tell texts apart.
        quint64 low = 0;
        quint64 high = 0;
        if (std::endian::native == std::endian::little && readable >= 16) {
            std::memcpy(&low, bytes, 8);
            std::memcpy(&high, bytes + 8, 8);
            low &= lowBytes(size);
            high &= lowBytes(size - 8);
        } else {
            std::memcpy(&low, bytes, size_t(std::min<qsizetype>(size, 8)));
            if (size > 8)
                std::memcpy(&high, bytes + 8, size_t(size - 8));
        }
        const quint64 hash = (low ^ (high * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
        Slot& slot = m_slots[hash >> (64 - slotBits)];
        if (slot.low != low || slot.high != high || slot.text.size() != size) {
            slot.low = low;
            slot.high = high;
            slot.text = QString::fromLatin1(reinterpret_cast<const char*>(bytes), size);
        }
        return slot.text;
    }

private:
    static constexpr int slotBits = 8;

    struct Slot {
        quint64 low = 0;
        quint64 high = 0;
        QString text;
    };

    // A mask of the first `count` bytes of a little-endian word.
    static quint64 lowBytes(qsizetype count)
    {
        if (count <= 0)
            return 0;
        return count >= 8 ? ~quint64(0) : (quint64(1) << (8 * count)) - 1;
    }

    std::array<Slot, 1 << slotBits> m_slots;
};

class Parser {
public:
    Parser(QByteArrayView bytes, int maxDepth)
        : m_data(reinterpret_cast<const uchar*>(bytes.data()))
        , m_size(bytes.size())
        , m_maxDepth(maxDepth)
    {
        if (m_size >= 4096)
            m_shortStrings = std::make_unique<ShortStrings>();
    }

    std::expected<JSONValue, JsonError> run();

private:
    // One open array or object. Its values (or members) wait on the shared stacks until it closes, so
    // each container is built once at its final size.
    struct Frame {
        bool isObject;
        size_t first;
    };
    struct Member {
        QString key;
        JSONValue value;
    };

    enum class Step {
        Opened,
        Completed,
        Failed
    };

    Step readValueStart(JSONValue& value);
    bool readMemberKey();
    bool readString(QString& out);
    bool findStringEnd(qsizetype& end, bool& plain);
    bool decodeString(qsizetype begin, qsizetype end, QString& out);
    bool readNumber(JSONValue& value);
    bool readWord(std::string_view word);
    JSONArray takeArray(size_t first);
    JSONObject takeObject(size_t first);

    // Where the innermost container being read goes, once its own values are taken.
    JSONValue& placeOfOpenValue(JSONValue& result)
    {
        if (m_stack.empty())
            return result;
        return m_stack.back().isObject ? m_members.back().value : m_values.back();
    }

    void skipWhitespace()
    {
        // Most often a token follows at once or after one space (`"key" : value`); nothing above the
        // space character is whitespace.
        if (m_pos + 1 < m_size) {
            if (m_data[m_pos] > ' ')
                return;
            if (m_data[m_pos] == ' ' && m_data[m_pos + 1] > ' ') {
                ++m_pos;
                return;
            }
        }
        skipWhitespaceRun();
    }
    void skipWhitespaceRun();

    bool fail(Code code, qsizetype offset)
    {
        if (!m_error)
            m_error = JsonError::reading(code, offset);
        return false;
    }

    bool failHere() { return fail(m_pos < m_size ? Code::UnexpectedCharacter : Code::UnexpectedEnd, m_pos); }

    const uchar* m_data;
    qsizetype m_size;
    int m_maxDepth;
    qsizetype m_pos = 0;
    std::vector<Frame> m_stack;
    std::vector<JSONValue> m_values;
    std::vector<Member> m_members;
    // Small documents go without: clearing the table would cost more than it saves.
    std::unique_ptr<ShortStrings> m_shortStrings;
    std::optional<JsonError> m_error;
};

std::expected<JSONValue, JsonError> Parser::run()
{
    if (m_size >= 3 && m_data[0] == 0xEF && m_data[1] == 0xBB && m_data[2] == 0xBF)
        m_pos = 3;

    // Each value is read straight into its place: the result, the next slot of the open array, or the
    // member whose key was just read. A container's place waits empty until the container closes.
    JSONValue result;
    JSONValue* slot = &result;
    for (;;) {
        skipWhitespace();
        const Step step = readValueStart(*slot);
        if (step == Step::Failed)
            return std::unexpected(*m_error);
        if (step == Step::Opened) {
            slot = m_stack.back().isObject ? &m_members.back().value : &m_values.emplace_back();
            continue;
        }

        // A value is complete: move on to the next, closing containers as their ends arrive.
        for (;;) {
            if (m_stack.empty()) {
                skipWhitespace();
                if (m_pos != m_size)
                    return std::unexpected(JsonError::reading(Code::TrailingData, m_pos));
                return result;
            }
            const Frame top = m_stack.back();
            skipWhitespace();
            if (m_pos < m_size && m_data[m_pos] == ',') {
                ++m_pos;
                if (top.isObject) {
                    if (!readMemberKey())
                        return std::unexpected(*m_error);
                    slot = &m_members.back().value;
                } else {
                    slot = &m_values.emplace_back();
                }
                break;
            }
            if (m_pos < m_size && m_data[m_pos] == (top.isObject ? '}' : ']')) {
                ++m_pos;
                m_stack.pop_back();
                if (top.isObject) {
                    JSONObject object = takeObject(top.first);
                    placeOfOpenValue(result).value.emplace<JSONObject>(std::move(object));
                } else {
                    JSONArray array = takeArray(top.first);
                    placeOfOpenValue(result).value.emplace<JSONArray>(std::move(array));
                }
                continue;
            }
            failHere();
            return std::unexpected(*m_error);
        }
    }
}

JSONArray Parser::takeArray(size_t first)
{
    const auto begin = m_values.begin() + qsizetype(first);
    JSONArray array(std::make_move_iterator(begin), std::make_move_iterator(m_values.end()));
    m_values.erase(begin, m_values.end());
    return array;
}

// Members are put in key order first (most objects arrive nearly so), then the map is built from the
// end, without a search per key. Of members that share a key, the sort keeps the reading order and the
// last one wins.
JSONObject Parser::takeObject(size_t first)
{
    const auto begin = m_members.begin() + qsizetype(first);
    const auto end = m_members.end();
    auto before = [](const Member& a, const Member& b) { return units(a.key) < units(b.key); };
    if (end - begin > 16) {
        std::stable_sort(begin, end, before);
    } else {
        for (auto it = begin + 1; it < end; ++it) {
            if (!before(*it, *(it - 1)))
                continue;
            Member moving = std::move(*it);
            auto to = it;
            do {
                *to = std::move(*(to - 1));
                --to;
            } while (to != begin && before(moving, *(to - 1)));
            *to = std::move(moving);
        }
    }
    std::map<QString, JSONValue> members;
    for (auto it = begin; it != end; ++it) {
        if (it + 1 != end && units(it->key) == units((it + 1)->key))
            continue;
        members.emplace_hint(members.end(), std::move(it->key), std::move(it->value));
    }
    m_members.erase(begin, end);
    return JSONObject(std::move(members));
}

void Parser::skipWhitespaceRun()
{
#if defined(__SSE2__)
    // Indentation comes in runs; take it sixteen bytes at a time while whole blocks remain.
    while (m_pos + 16 <= m_size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + m_pos));
        const __m128i space =
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
        const __m128i other =
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
        const unsigned rest = ~unsigned(_mm_movemask_epi8(_mm_or_si128(space, other))) & 0xFFFFu;
        if (rest != 0) {
            m_pos += std::countr_zero(rest);
            return;
        }
        m_pos += 16;
    }
#endif
    while (m_pos < m_size) {
        const uchar c = m_data[m_pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_pos;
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
            if (isObject)
                value.value.emplace<JSONObject>();
            else
                value.value.emplace<JSONArray>();
            return Step::Completed;
        }
        m_stack.push_back({isObject, isObject ? m_members.size() : m_values.size()});
        if (isObject && !readMemberKey())
            return Step::Failed;
        return Step::Opened;
    }
    if (c == '"')
        return readString(value.value.emplace<QString>()) ? Step::Completed : Step::Failed;
    if (c == '-' || isDigit(c))
        return readNumber(value) ? Step::Completed : Step::Failed;
    if (c == 't' && readWord("true")) {
        value.value = true;
        return Step::Completed;
    }
    if (c == 'f' && readWord("false")) {
        value.value = false;
        return Step::Completed;
    }
    if (c == 'n' && readWord("null")) {
        value.value = nullptr;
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
    if (!readString(m_members.emplace_back().key))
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
    const bool negative = m_data[m_pos] == '-';
    if (negative)
        ++m_pos;
    const qsizetype integerStart = m_pos;
    if (m_pos < m_size && m_data[m_pos] == '0')
        ++m_pos;
    else if (!digits())
        return fail(Code::InvalidNumber, start);
    const qsizetype integerEnd = m_pos;
    bool whole = true;
    if (m_pos < m_size && m_data[m_pos] == '.') {
        ++m_pos;
        whole = false;
        if (!digits())
            return fail(Code::InvalidNumber, start);
    }
    if (m_pos < m_size && (m_data[m_pos] == 'e' || m_data[m_pos] == 'E')) {
        ++m_pos;
        whole = false;
        if (m_pos < m_size && (m_data[m_pos] == '+' || m_data[m_pos] == '-'))
            ++m_pos;
        if (!digits())
            return fail(Code::InvalidNumber, start);
    }
    // Whole numbers of up to 18 digits fit a 64-bit integer, whose conversion rounds to the nearest
    // double just as reading the text does.
    if (whole && integerEnd - integerStart <= 18) {
        qint64 magnitude = 0;
        for (qsizetype k = integerStart; k < integerEnd; ++k)
            magnitude = magnitude * 10 + (m_data[k] - '0');
        value.value = negative ? -double(magnitude) : double(magnitude);
        return true;
    }
    const auto number =
        JsonNumber::fromText(std::string_view(reinterpret_cast<const char*>(m_data) + start, m_pos - start));
    if (!number)
        return fail(Code::NumberOutOfRange, start);
    value.value = *number;
    return true;
}

bool Parser::readString(QString& out)
{
    const qsizetype begin = m_pos + 1;
    qsizetype end = 0;
    bool plain = true;
    if (!findStringEnd(end, plain))
        return false;
    const qsizetype size = end - begin;
    if (!plain) {
        if (!decodeString(begin, end, out))
            return false;
    } else if (m_shortStrings && size > 0 && size <= ShortStrings::maxLength) {
        out = m_shortStrings->get(m_data + begin, size, m_size - begin);
    } else {
        out = QString::fromLatin1(reinterpret_cast<const char*>(m_data) + begin, size);
    }
    m_pos = end + 1;
    return true;
}

// Finds the closing quotation mark of the string that starts at the cursor, and whether the string is
// plain: ASCII without escapes, so that it can be taken in one go.
bool Parser::findStringEnd(qsizetype& end, bool& plain)
{
    qsizetype i = m_pos + 1;
    unsigned nonAscii = 0;
    for (;;) {
#if defined(__SSE2__)
        // Sixteen bytes at a time, up to the first that needs a look: a quotation mark, a backslash or a
        // control character. Only whole blocks inside the input are loaded.
        while (i + 16 <= m_size) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + i));
            const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
            const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
            const __m128i control = _mm_cmpeq_epi8(_mm_subs_epu8(block, _mm_set1_epi8(0x1F)), _mm_setzero_si128());
            const unsigned special = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
            const unsigned high = unsigned(_mm_movemask_epi8(block));
            if (special == 0) {
                nonAscii |= high;
                i += 16;
                continue;
            }
            const int k = std::countr_zero(special);
            nonAscii |= high & ((1u << k) - 1);
            i += k;
            break;
        }
#endif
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
            nonAscii = 1;
        ++i;
    }
    if (nonAscii)
        plain = false;
    end = i;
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
#if defined(__SSE2__)
        // Runs of ASCII without escapes are widened sixteen bytes at a time. All sixteen units are
        // stored, which stays within the buffer since the bytes before `end` bound it, but only those
        // before the first byte that needs decoding are kept.
        if (end - j >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + j));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(block, zero));
            const unsigned special = unsigned(_mm_movemask_epi8(block))
                | unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))));
            const int run = std::countr_zero(special | 0x10000u);
            dst += run;
            j += run;
            if (run == 16)
                continue;
        }
#endif
        const uchar c = m_data[j];
        if (c < 0x80 && c != '\\') {
            *dst++ = c;
            ++j;
        } else if (c == '\\') {
            char16_t unit = 0;
            switch (m_data[j + 1]) {
            case '"':
                unit = u'"';
                break;
            case '\\':
                unit = u'\\';
                break;
            case '/':
                unit = u'/';
                break;
            case 'b':
                unit = u'\b';
                break;
            case 'f':
                unit = u'\f';
                break;
            case 'n':
                unit = u'\n';
                break;
            case 'r':
                unit = u'\r';
                break;
            case 't':
                unit = u'\t';
                break;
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
