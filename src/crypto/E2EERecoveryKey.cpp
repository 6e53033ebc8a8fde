/*
 * Turns a 16-byte recovery key into text a person can copy, reads such text back, and seals or
 * opens the account key under the key's bytes. format packs the key and its checksum into a
 * BitString and reads that out in 5-bit symbols. parse fills the same layout from typed symbols,
 * reads the bytes back and compares the checksum. The bytes it returns are the form that openWrap
 * and sealForRecovery take.
 */
#include "crypto/E2EERecoveryKey.h"

#include "crypto/E2EEAccountKeyWrap.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EELabels.h"

#include <QTextBoundaryFinder>

#include <openssl/crypto.h>

#include <array>

using namespace Qt::StringLiterals;

namespace E2EERecoveryKey {

namespace {

// Crockford Base32: digits, then the upper-case letters without I, L, O and U.
constexpr QStringView alphabet = u"0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// Hyphen-minus, hyphen, non-breaking hyphen, figure dash, en dash, em dash, horizontal bar, low line, full stop.
constexpr QStringView separators = u"-\u2010\u2011\u2012\u2013\u2014\u2015_.";

// 28 symbols of 5 bits carry exactly 140 bits, 128 of key and 12 of checksum, so none are left
// over.
constexpr int SymbolCount = 28;
constexpr int SymbolBits = 5;
constexpr int ChecksumBits = 12;
constexpr int KeyBits = int(Length) * 8;
static_assert(KeyBits + ChecksumBits == SymbolCount * SymbolBits);

// The 140 bits of key and checksum, most significant first; wiped when it goes away.
class BitString {
public:
    ~BitString() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }

    // A field may cross bytes: offset 5, count 5 takes the low three bits of byte 0 and the top
    // two of byte 1.
    int read(int offset, int count) const
    {
        int value = 0;
        for (int i = offset; i < offset + count; ++i)
            value = value << 1 | (m_bytes[size_t(i / 8)] >> (7 - i % 8) & 1);
        return value;
    }

    // Sets bits but never clears them, so a range may be written only once, over the zeros the
    // array starts with.
    void write(int offset, int count, int value)
    {
        for (int i = 0; i < count; ++i) {
            const int bit = offset + i;
            if (value >> (count - 1 - i) & 1)
                m_bytes[size_t(bit / 8)] |= static_cast<unsigned char>(0x80 >> (bit % 8));
        }
    }

private:
    std::array<unsigned char, (SymbolCount * SymbolBits + 7) / 8> m_bytes{};
};

int checksum(QByteArrayView recoveryKey)
{
    QByteArray digest = E2EEDigest::sha256(recoveryKey);
    // The top 12 bits of the digest: bytes AB CD give 0xABC.
    const int value = static_cast<unsigned char>(digest[0]) << 4 | static_cast<unsigned char>(digest[1]) >> 4;
    E2EEBytes::wipe(digest);
    return value;
}

// The Crockford reading of the letters that look like digits. U stays U, which is no symbol.
char16_t readLookAlike(char16_t c)
{
    switch (c) {
    case u'O':
        return u'0';
    case u'I':
    case u'L':
        return u'1';
    default:
        return c;
    }
}

// Text copies of a recovery key go the way of its bytes.
void wipe(QString& text)
{
    // On a shared buffer, data() would first make a private copy and the overwriting would hit
    // that copy, so a shared string is only let go.
    if (!text.isEmpty() && text.isDetached())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

E2EEError wrongKeyLength()
{
    return E2EEError{E2EEError::Reason::key, u"A recovery key is 16 bytes."_s};
}

const QString wrapObjectId = u"recovery"_s;

} // namespace

std::expected<QString, E2EEError> format(QByteArrayView recoveryKey)
{
    if (recoveryKey.size() != Length)
        return std::unexpected(wrongKeyLength());

    BitString bits;
    for (int i = 0; i < Length; ++i)
        bits.write(i * 8, 8, static_cast<unsigned char>(recoveryKey[i]));
    bits.write(KeyBits, ChecksumBits, checksum(recoveryKey));

    QString text;
    // 34 characters, six hyphens among them; with the room reserved, appending leaves no outgrown
    // buffer behind.
    text.reserve(SymbolCount + SymbolCount / 4 - 1);
    for (int i = 0; i < SymbolCount; ++i) {
        if (i > 0 && i % 4 == 0)
            text.append(u'-');
        // The 5-bit value is the position in the alphabet: a key starting FF 00 reads 31, then 28,
        // and begins ZW.
        text.append(alphabet[bits.read(i * SymbolBits, SymbolBits)]);
    }
    return text;
}

std::expected<QByteArray, ParseFailure> parse(QStringView typed)
{
    QString copy = typed.toString();
    // This form turns full-width letters and digits into plain ones. Upper-casing must come before
    // the lookup, which knows capitals only.
    QString composed = copy.normalized(QString::NormalizationForm_KC);
    wipe(copy);
    QString text = composed.toUpper();
    wipe(composed);

    // Counts every character kept, and the values of the first 28 that are symbols.
    BitString bits;
    int kept = 0;
    int symbols = 0;
    // Walking by grapheme makes a letter with a combining mark count as one wrong character, not
    // two.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end = graphemes.toNextBoundary(); end != -1;
         start = end, end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(text).sliced(start, end - start);
        if (QChar::isSpace(character.front().unicode()))
            continue;
        if (character.size() == 1 && separators.contains(character.front()))
            continue;
        ++kept;
        const qsizetype value =
            character.size() == 1 ? alphabet.indexOf(readLookAlike(character.front().unicode())) : -1;
        if (value < 0)
            continue;
        // Further symbols are counted but not stored: a 29th would reach bit 144, past the 18
        // bytes.
        if (symbols < SymbolCount)
            bits.write(symbols * SymbolBits, SymbolBits, int(value));
        ++symbols;
    }
    wipe(text);

    // A wrong character is reported ahead of a wrong length: 27 symbols and a U give 27 against 28
    // kept. Empty input passes here with 0 and 0 and fails the next test.
    if (symbols != kept)
        return std::unexpected(ParseFailure::invalidCharacter);
    if (symbols != SymbolCount)
        return std::unexpected(ParseFailure::wrongLength);

    QByteArray recoveryKey(Length, Qt::Uninitialized);
    for (int i = 0; i < Length; ++i)
        recoveryKey[i] = char(bits.read(i * 8, 8));
    // A random mistake slips through about once in 4,096.
    if (bits.read(KeyBits, ChecksumBits) != checksum(recoveryKey)) {
        E2EEBytes::wipe(recoveryKey);
        return std::unexpected(ParseFailure::checksumMismatch);
    }
    return recoveryKey;
}

std::expected<E2EEAccountKey, E2EEError> openWrap(QByteArrayView wrap, QByteArrayView recoveryKey,
                                                  const QString& userId, QByteArrayView accountCheck)
{
    if (recoveryKey.size() != Length)
        return std::unexpected(wrongKeyLength());
    return E2EEAccountKeyWrap::open(wrap, recoveryKey, userId, E2EELabels::recoveryWrap, wrapObjectId, accountCheck);
}

// Reduces text to upper-case letters and digits with look-alikes merged, checking neither length
// nor checksum: o1-l becomes 011.
QString normalized(QStringView typed)
{
    QString upper = typed.toString().toUpper();
    QString result;
    result.reserve(upper.size());
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const QChar c = upper[i];
        // A surrogate pair is judged as one code point and skipped whole; a lone half is no letter
        // and drops out.
        if (c.isHighSurrogate() && i + 1 < upper.size() && upper[i + 1].isLowSurrogate()) {
            if (QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, upper[i + 1])))
                result.append(upper.constData() + i, 2);
            ++i;
        } else if (c.isLetterOrNumber()) {
            result.append(QChar(readLookAlike(c.unicode())));
        }
    }
    wipe(upper);
    return result;
}

} // namespace E2EERecoveryKey

// Writes what openWrap reads, so the label and object id must match the ones there.
std::expected<QByteArray, E2EEError> E2EEAccountKey::sealForRecovery(QByteArrayView recoveryKey,
                                                                     const QString& userId) const
{
    if (recoveryKey.size() != E2EERecoveryKey::Length)
        return std::unexpected(E2EERecoveryKey::wrongKeyLength());
    return E2EEAccountKeyWrap::seal(*this, recoveryKey, userId, E2EELabels::recoveryWrap,
                                    E2EERecoveryKey::wrapObjectId);
}
