/*
 * Reads JSON in two passes: decode() turns the bytes into code points and refuses the whole input
 * at the first malformed sequence, then a recursive-descent Parser walks those code points with a
 * single index. Its value-reading methods start at the index, move it past what they consume and
 * answer nullopt on a refusal, which is handed up unchanged until parse() turns it into Invalid.
 * Nothing backtracks, so after a refusal the index has no further use. isWellFormed() and quoted()
 * work on UTF-16 strings and do not touch the parser.
 */
#include "crypto/shared/SharedJSON.h"

#include <QLocale>

#include <charconv>
#include <string>

namespace SharedJSON {

namespace {

using Scalars = std::u32string;

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
std::optional<Scalars> decode(QByteArrayView bytes)
{
    Scalars out;
    // Each code point uses at least one byte, so the output never outgrows this reserve.
    out.reserve(size_t(bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra;
        char32_t value;
        char32_t minimum;
        // 0xC0 and 0xC1 could only begin overlong forms and bytes above 0xF4 only values past
        // U+10FFFF, so they fall through to the refusal, as does a continuation byte with no lead.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, value = b & 0x1F, minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, value = b & 0x0F, minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, value = b & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // The lead byte and its followers must all fit: with 2 bytes left and extra = 2, the test
        // 2 <= 2 refuses before p[i + 2] would be read past the end.
        if (n - i <= extra)
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80)
                return std::nullopt;
            value = value << 6 | (c & 0x3F);
        }
        // The bytes E0 80 80 decode to 0, below the three-byte minimum 0x800, and are refused as
        // overlong; ED A0 80 gives 0xD800, an encoded surrogate.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        out.push_back(value);
        i += extra + 1;
    }
    return out;
}

// Refers to the code points without owning them, so they must outlive the parser. peek() does not
// check bounds: test atEnd() before calling it.
struct Parser {
    const Scalars& scalars;
    size_t index = 0;

    bool atEnd() const { return index >= scalars.size(); }
    char32_t peek() const { return scalars[index]; }

    void skipWhitespace()
    {
        while (!atEnd() && (peek() == U' ' || peek() == U'\t' || peek() == U'\n' || peek() == U'\r'))
            ++index;
    }

    bool literal(std::u32string_view word)
    {
        // The index never passes the size, so the subtraction cannot wrap. What follows the word
        // is not looked at here: `truex` matches, and the x is refused by whatever reads next.
        if (scalars.size() - index < word.size() || std::u32string_view(scalars).substr(index, word.size()) != word)
            return false;
        index += word.size();
        return true;
    }

    std::optional<Value> value(int depth)
    {
        // Bounds the recursion whatever the input length. The outermost value has depth 0, so a
        // number inside 64 nested arrays has depth 64 and is read, while one inside 65 is refused.
        if (depth > DepthLimit)
            return std::nullopt;
        skipWhitespace();
        if (atEnd())
            return std::nullopt;
        switch (peek()) {
        case U'"': {
            auto text = string();
            if (!text)
                return std::nullopt;
            return Value{std::move(*text)};
        }
        case U'[':
            return array(depth);
        case U'{':
            return object(depth);
        case U't':
            return literal(U"true") ? std::optional<Value>(Value{true}) : std::nullopt;
        case U'f':
            return literal(U"false") ? std::optional<Value>(Value{false}) : std::nullopt;
        case U'n':
            return literal(U"null") ? std::optional<Value>(Value{Null{}}) : std::nullopt;
        default:
            if (peek() == U'-' || (peek() >= U'0' && peek() <= U'9'))
                return number();
            return std::nullopt;
        }
    }

    std::optional<Value> array(int depth)
    {
        ++index;
        Array items;
        skipWhitespace();
        if (!atEnd() && peek() == U']') {
            ++index;
            return Value{std::move(items)};
        }
        while (true) {
            // A value must follow each comma: in `[1,]` this call meets the closing bracket and
            // refuses.
            auto item = value(depth + 1);
            if (!item)
                return std::nullopt;
            items.append(std::move(*item));
            skipWhitespace();
            if (atEnd())
                return std::nullopt;
            const char32_t next = scalars[index++];
            if (next == U']')
                return Value{std::move(items)};
            if (next != U',')
                return std::nullopt;
        }
    }

    std::optional<Value> object(int depth)
    {
        ++index;
        Object members;
        skipWhitespace();
        if (!atEnd() && peek() == U'}') {
            ++index;
            return Value{std::move(members)};
        }
        while (true) {
            skipWhitespace();
            if (atEnd() || peek() != U'"')
                return std::nullopt;
            auto key = string();
            if (!key)
                return std::nullopt;
            skipWhitespace();
            if (atEnd() || scalars[index++] != U':')
                return std::nullopt;
            auto member = value(depth + 1);
            if (!member)
                return std::nullopt;
            // A repeated key replaces the earlier member, so {"a":1,"a":2} keeps 2. Keys are
            // compared after their escapes are decoded, and the map sorts them, so the order in
            // the text is lost.
            members.insert(*key, std::move(*member));
            skipWhitespace();
            if (atEnd())
                return std::nullopt;
            const char32_t next = scalars[index++];
            if (next == U'}')
                return Value{std::move(members)};
            if (next != U',')
                return std::nullopt;
        }
    }

    static int hexDigit(char32_t c)
    {
        if (c >= U'0' && c <= U'9')
            return int(c - U'0');
        if (c >= U'a' && c <= U'f')
            return int(c - U'a' + 10);
        if (c >= U'A' && c <= U'F')
            return int(c - U'A' + 10);
        return -1;
    }

    std::optional<QString> string()
    {
        ++index;
        QString units;
        while (true) {
            if (atEnd())
                return std::nullopt;
            const char32_t c = scalars[index++];
            if (c == U'"')
                return units;
            // Raw control characters are refused; a line break inside a string has to arrive as an
            // escape.
            if (c < 0x20)
                return std::nullopt;
            if (c != U'\\') {
                // Above U+FFFF a code point needs two UTF-16 units: U+1F600 less 0x10000 is
                // 0xF600, whose top bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
                if (c > 0xFFFF) {
                    const char32_t high = 0xD800 + ((c - 0x10000) >> 10);
                    const char32_t low = 0xDC00 + ((c - 0x10000) & 0x3FF);
                    units.append(QChar(char16_t(high)));
                    units.append(QChar(char16_t(low)));
                } else {
                    units.append(QChar(char16_t(c)));
                }
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const char32_t escape = scalars[index++];
            switch (escape) {
            case U'"':
                units.append(u'"');
                break;
            case U'\\':
                units.append(u'\\');
                break;
            case U'/':
                units.append(u'/');
                break;
            case U'b':
                units.append(QChar(0x08));
                break;
            case U'f':
                units.append(QChar(0x0C));
                break;
            case U'n':
                units.append(QChar(0x0A));
                break;
            case U'r':
                units.append(QChar(0x0D));
                break;
            case U't':
                units.append(QChar(0x09));
                break;
            case U'u': {
                if (scalars.size() - index < 4)
                    return std::nullopt;
                char16_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    const int digit = hexDigit(scalars[index++]);
                    if (digit < 0)
                        return std::nullopt;
                    unit = char16_t(unit << 4 | digit);
                }
                // Each escape adds one unit with no look at its neighbours; two escapes that spell
                // a surrogate pair become one character simply by standing side by side.
                units.append(QChar(unit));
                break;
            }
            default:
                return std::nullopt;
            }
        }
    }

    // Answers false when no digit was consumed, which is how number() refuses `-x`, `1.` and `1e`.
    bool digits()
    {
        const size_t start = index;
        while (!atEnd() && peek() >= U'0' && peek() <= U'9')
            ++index;
        return index > start;
    }

    // Checks the JSON grammar first and converts only the span that passed, because from_chars
    // alone would also take forms JSON forbids, such as `-inf` or `1.`.
    std::optional<Value> number()
    {
        const size_t start = index;
        if (peek() == U'-')
            ++index;
        if (atEnd())
            return std::nullopt;
        if (peek() == U'0')
            ++index; // further integer digits are left for whatever reads next, which refuses them
        else if (!digits())
            return std::nullopt;
        if (!atEnd() && peek() == U'.') {
            ++index;
            if (!digits())
                return std::nullopt;
        }
        if (!atEnd() && (peek() == U'e' || peek() == U'E')) {
            ++index;
            if (!atEnd() && (peek() == U'+' || peek() == U'-'))
                ++index;
            if (!digits())
                return std::nullopt;
        }
        std::string text;
        text.reserve(index - start);
        // The grammar above let only ASCII characters through, so the narrowing loses nothing.
        for (size_t k = start; k < index; ++k)
            text.push_back(char(scalars[k]));
        double parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // Out of range reads as the infinity or zero strtod gives; anything else unread is a refusal.
        if (end != text.data() + text.size())
            return std::nullopt;
        // from_chars leaves `parsed` at 0 when the number is out of range, so without strtod 1e400
        // would read as 0 instead of infinity. Such a number is accepted, and callers that need a
        // finite one must check.
        if (error == std::errc::result_out_of_range)
            parsed = std::strtod(text.c_str(), nullptr);
        else if (error != std::errc())
            return std::nullopt;
        return Value{parsed};
    }
};

} // namespace

// Values of different kinds are never equal, so the number 1 differs from true; arrays and objects
// compare their contents recursively.
bool operator==(const Value& a, const Value& b)
{
    return a.data == b.data;
}

std::expected<Value, Invalid> parse(QByteArrayView bytes)
{
    const auto scalars = decode(bytes);
    if (!scalars)
        return std::unexpected(Invalid{});
    Parser parser{*scalars};
    // One leading byte order mark is skipped. A second one is refused, since it is neither
    // whitespace nor the start of a value.
    if (!scalars->empty() && scalars->front() == 0xFEFF)
        parser.index = 1;
    // Empty or blank input holds no value and is refused here.
    auto value = parser.value(0);
    if (!value)
        return std::unexpected(Invalid{});
    // value() stops after the first complete value, so this is where `1 2` and `01` are refused.
    parser.skipWhitespace();
    if (!parser.atEnd())
        return std::unexpected(Invalid{});
    return std::move(*value);
}

bool isWellFormed(QStringView units)
{
    for (qsizetype i = 0; i < units.size(); ++i) {
        const char16_t u = units[i].unicode();
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units.size())
                return false;
            const char16_t next = units[i + 1].unicode();
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
            // Steps over the low half just checked; otherwise the next pass would take it for a
            // lone one and refuse a valid pair.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Escapes only what JSON requires; slashes and non-ASCII text are copied as they are. A lone
// surrogate is copied too, so text that must be valid has to pass isWellFormed() first.
QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(u'"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\\':
            out.append(u"\\\\");
            break;
        case 0x08:
            out.append(u"\\b");
            break;
        case 0x09:
            out.append(u"\\t");
            break;
        case 0x0A:
            out.append(u"\\n");
            break;
        case 0x0C:
            out.append(u"\\f");
            break;
        case 0x0D:
            out.append(u"\\r");
            break;
        default:
            // The remaining control characters get four hex digits: 0x1F becomes "1f", padded to
            // 001f.
            if (c.unicode() < 0x20)
                out.append(u"\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0'));
            else
                out.append(c);
        }
    }
    out.append(u'"');
    return out;
}

} // namespace SharedJSON
