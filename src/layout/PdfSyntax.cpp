/*
 * Cuts PDF text into tokens that hold a kind and byte positions, not text, so the helpers need the
 * same data again to compare words. The scanner moves forward one token per call; scanValue()
 * collects an object's tokens into a flat list, and the dictionary lookups work on that list,
 * stepping over nested values by depth. The scanner keeps a bare pointer into the byte array,
 * which must therefore outlive it unchanged.
 */
#include "layout/PdfSyntax.h"

#include <algorithm>
#include <cstring>

namespace PdfSyntax {

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
        || c == '%';
}

} // namespace

Token Scanner::next()
{
    skipSpace();
    Token token;
    token.begin = m_at;
    // The default kind is End, and every later call gives it again.
    if (m_at >= m_size)
        return token;
    const char c = m_data[m_at];
    if (c == '(') {
        token.kind = literalString() ? Kind::String : Kind::Bad;
    } else if (c == '<' && peek(1) == '<') {
        // Tested before the single "<", or a dictionary's opening would be read as a hexadecimal
        // string.
        m_at += 2;
        token.kind = Kind::DictBegin;
    } else if (c == '<') {
        // A hexadecimal string runs to the next ">", and its digits are not checked. Without one
        // the rest of the data is used up as Bad.
        const void* close = std::memchr(m_data + m_at, '>', size_t(m_size - m_at));
        m_at = close ? static_cast<const char*>(close) - m_data + 1 : m_size;
        token.kind = close ? Kind::String : Kind::Bad;
    } else if (c == '>') {
        // A lone ">" is Bad. The position moves by two either way and may pass the end, which the
        // clamp at the bottom allows for.
        token.kind = peek(1) == '>' ? Kind::DictEnd : Kind::Bad;
        m_at += 2;
    } else if (c == '[' || c == ']') {
        ++m_at;
        token.kind = c == '[' ? Kind::ArrayBegin : Kind::ArrayEnd;
    } else if (c == '/') {
        // The slash stays part of the token, so names are compared with it, as in "/Length".
        ++m_at;
        regular();
        token.kind = Kind::Name;
    } else if (c == ')' || c == '{' || c == '}') {
        ++m_at;
        token.kind = c == ')' ? Kind::Bad : Kind::Keyword;
    } else {
        // The character is neither white space nor a delimiter here, so at least one is consumed
        // and classify() has a first character to look at.
        regular();
        token.kind = classify(token);
    }
    token.end = std::min(m_at, m_size);
    return token;
}

void Scanner::skipSpace()
{
    while (m_at < m_size) {
        const char c = m_data[m_at];
        // The line end is left for the next round, which skips it as white space.
        if (c == '%') {
            while (m_at < m_size && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                ++m_at;
        } else if (isWhite(c)) {
            ++m_at;
        } else {
            return;
        }
    }
}

void Scanner::regular()
{
    while (m_at < m_size && !isWhite(m_data[m_at]) && !isDelimiter(m_data[m_at]))
        ++m_at;
}

bool Scanner::literalString()
{
    // Parentheses nest: in "(a(b)c)" the depth goes 1, 2, 1, 0, and the string ends at the last
    // one.
    int depth = 0;
    while (m_at < m_size) {
        const char c = m_data[m_at++];
        // The escaped character is passed over, so "\)" does not close the string. A backslash at
        // the very end moves past the data, which ends the loop.
        if (c == '\\')
            ++m_at;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return true;
    }
    return false;
}

// "-12" is an Integer and "1.5" a Number, while "n" and a lone "+" are Keywords. Leading zeros do
// no harm: "0000000017" is 17.
Kind Scanner::classify(Token& token) const
{
    const char* text = m_data + token.begin;
    const qsizetype length = m_at - token.begin;
    qsizetype i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    bool digits = false;
    bool point = false;
    qint64 value = 0;
    for (; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits = true;
            value = value * 10 + (text[i] - '0');
            // Stopping here keeps the next multiplication by ten from overflowing. Such a token
            // counts as a Number, without a value.
            if (value > (qint64(1) << 48))
                return Kind::Number;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return Kind::Keyword;
        }
    }
    if (!digits)
        return Kind::Keyword;
    if (point)
        return Kind::Number;
    token.value = text[0] == '-' ? -value : value;
    return Kind::Integer;
}

bool isKeyword(const QByteArray& data, const Token& token, std::string_view word)
{
    // The lengths are compared first, so that memcmp stays inside both texts and a mere prefix
    // does not match.
    return token.kind == Kind::Keyword && size_t(token.end - token.begin) == word.size()
        && std::memcmp(data.constData() + token.begin, word.data(), word.size()) == 0;
}

bool isName(const QByteArray& data, const Token& token, std::string_view name)
{
    return token.kind == Kind::Name && size_t(token.end - token.begin) == name.size()
        && std::memcmp(data.constData() + token.begin, name.data(), name.size()) == 0;
}

bool scanValue(const QByteArray& data, Scanner& scanner, std::vector<Token>& tokens, Token& last)
{
    tokens.clear();
    for (;;) {
        const Token token = scanner.next();
        if (token.kind == Kind::End || token.kind == Kind::Bad)
            return false;
        // Stopping at "stream" leaves the scanner in front of the binary data, which must not be
        // read as tokens.
        if (isKeyword(data, token, "endobj") || isKeyword(data, token, "stream")
            || isKeyword(data, token, "startxref")) {
            last = token;
            return true;
        }
        tokens.push_back(token);
    }
}

bool isReferenceAt(const QByteArray& data, const std::vector<Token>& tokens, size_t i)
{
    // The bound comes first, so callers may pass any index and, on true, use the two tokens after
    // it.
    return i + 2 < tokens.size() && tokens[i].kind == Kind::Integer && tokens[i + 1].kind == Kind::Integer
        && isKeyword(data, tokens[i + 2], "R");
}

namespace {

// The first token after the value that starts at tokens[i].
size_t valueEnd(const QByteArray& data, const std::vector<Token>& tokens, size_t i)
{
    if (isReferenceAt(data, tokens, i))
        return i + 3;
    if (tokens[i].kind != Kind::DictBegin && tokens[i].kind != Kind::ArrayBegin)
        return i + 1;
    // Dictionaries and arrays share one depth count. One left unclosed gives the list's size,
    // which ends the loop in entry().
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::DictBegin || tokens[i].kind == Kind::ArrayBegin)
            ++depth;
        else if ((tokens[i].kind == Kind::DictEnd || tokens[i].kind == Kind::ArrayEnd) && --depth == 0)
            return i + 1;
    }
    return tokens.size();
}

} // namespace

size_t entry(const QByteArray& data, const std::vector<Token>& tokens, std::string_view key)
{
    // 0 can mean "none" because that index holds the opening "<<", never a value.
    if (tokens.empty() || tokens.front().kind != Kind::DictBegin)
        return 0;
    // Goes from key to key, so a name that is a value or lies in a nested dictionary is not taken
    // for a key. In "<< /Type /Pages /Count 3 >>", "/Count" gives 4 and "/Pages" gives 0.
    for (size_t i = 1; i + 1 < tokens.size() && tokens[i].kind == Kind::Name;) {
        if (isName(data, tokens[i], key))
            return i + 1;
        i = valueEnd(data, tokens, i + 1);
    }
    return 0;
}

int referenceEntry(const QByteArray& data, const std::vector<Token>& tokens, std::string_view key)
{
    const size_t at = entry(data, tokens, key);
    return at > 0 && isReferenceAt(data, tokens, at) ? int(tokens[at].value) : 0;
}

bool integerEntry(const QByteArray& data, const std::vector<Token>& tokens, std::string_view key, qint64& value)
{
    const size_t at = entry(data, tokens, key);
    // A reference also begins with an integer: "/Length 7 0 R" must not be read as 7. On false,
    // `value` is left as it was.
    if (at == 0 || tokens[at].kind != Kind::Integer || isReferenceAt(data, tokens, at))
        return false;
    value = tokens[at].value;
    return true;
}

} // namespace PdfSyntax
