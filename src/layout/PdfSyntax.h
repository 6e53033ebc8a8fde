#pragma once

#include <QByteArray>

#include <string_view>
#include <vector>

// The lexical tokens of a PDF file, as far as finding its objects and their references needs them, and the
// few readings of a dictionary's tokens that joining PDFs makes: a key's value, a reference, an integer.
namespace PdfSyntax {

enum class Kind {
    End,
    Integer,
    Number,
    Name,
    String,
    DictBegin,
    DictEnd,
    ArrayBegin,
    ArrayEnd,
    Keyword,
    Bad
};

struct Token {
    Kind kind = Kind::End;
    qsizetype begin = 0;
    qsizetype end = 0;
    qint64 value = 0; // an integer's
};

// The tokens of `data` from `at` on, one at a time; comments and white space skipped.
class Scanner {
public:
    Scanner(const QByteArray& data, qsizetype at)
        : m_data(data.constData())
        , m_size(data.size())
        , m_at(at)
    {}

    qsizetype at() const { return m_at; }
    Token next();

private:
    char peek(qsizetype ahead) const { return m_at + ahead < m_size ? m_data[m_at + ahead] : '\0'; }
    void skipSpace();
    void regular();
    bool literalString();
    Kind classify(Token& token) const;

    const char* m_data;
    qsizetype m_size;
    qsizetype m_at;
};

bool isKeyword(const QByteArray& data, const Token& token, std::string_view word);
bool isName(const QByteArray& data, const Token& token, std::string_view name);
// The tokens of one object's value (or a trailer's), up to the keyword that ends it ("endobj", "stream" or
// "startxref", not kept but given as `last`); false when the text ends or breaks off first.
bool scanValue(const QByteArray& data, Scanner& scanner, std::vector<Token>& tokens, Token& last);
// Whether tokens[i] starts a reference "N G R".
bool isReferenceAt(const QByteArray& data, const std::vector<Token>& tokens, size_t i);
// Where the value of `key` in the dictionary `tokens` hold starts; 0 when it has none.
size_t entry(const QByteArray& data, const std::vector<Token>& tokens, std::string_view key);
// The object number `key` refers to; 0 when it is no reference.
int referenceEntry(const QByteArray& data, const std::vector<Token>& tokens, std::string_view key);
// The integer `key` holds; false when it holds none.
bool integerEntry(const QByteArray& data, const std::vector<Token>& tokens, std::string_view key, qint64& value);

} // namespace PdfSyntax
