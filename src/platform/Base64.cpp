/*
 * Encodes and decodes Base64 in the standard and URL alphabets, accepting only one spelling of any
 * data under a given padding rule. Decoding checks characters, length, padding and leftover bits
 * itself, so that each refusal has its own reason, and only then hands the text to Qt. The public
 * functions merely choose the alphabet and the padding rule.
 */
#include "platform/Base64.h"

#include "platform/PlatformLog.h"

namespace {

enum class Alphabet {
    Standard,
    Url
};

// Gives 0 to 63, or -1 for anything else, white space and the other alphabet's two symbols
// included.
int sextet(QChar character, Alphabet alphabet)
{
    const char16_t c = character.unicode();
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == (alphabet == Alphabet::Url ? u'-' : u'+'))
        return 62;
    if (c == (alphabet == Alphabet::Url ? u'_' : u'/'))
        return 63;
    return -1;
}

// `position` is -1 where no single character is to blame.
std::unexpected<Base64Error> refuse(Base64Error::Reason reason, qsizetype position)
{
    QString message;
    switch (reason) {
    case Base64Error::Reason::InvalidCharacter:
        message = QStringLiteral("The text holds a character that is not Base64 at offset %1.").arg(position);
        break;
    case Base64Error::Reason::InvalidLength:
        message = QStringLiteral("The Base64 text has a length that no data has.");
        break;
    case Base64Error::Reason::InvalidPadding:
        message = QStringLiteral("The Base64 text is not padded correctly.");
        break;
    case Base64Error::Reason::NonCanonical:
        message = QStringLiteral("The Base64 text ends in bits that belong to no byte.");
        break;
    }
    return std::unexpected(Base64Error{reason, position, message});
}

std::expected<QByteArray, Base64Error> decodeStrict(QStringView text, Alphabet alphabet, Base64::PaddingRule rule)
{
    // Only trailing signs count as padding: "QQ==" has two characters of data and two of padding.
    qsizetype dataLength = text.size();
    while (dataLength > 0 && text[dataLength - 1] == u'=')
        --dataLength;
    const qsizetype padding = text.size() - dataLength;

    // The last value is kept for the check of leftover bits: "QQ==" ends in 16, whose low four
    // bits are zero, while "QR==" ends in 17 and is refused.
    int last = 0;
    for (qsizetype i = 0; i < dataLength; ++i) {
        last = sextet(text[i], alphabet);
        if (last < 0)
            return refuse(text[i] == u'=' ? Base64Error::Reason::InvalidPadding : Base64Error::Reason::InvalidCharacter,
                          i);
    }
    // Four characters carry three bytes; a last group of two carries one byte, of three two bytes.
    const qsizetype tail = dataLength % 4;
    // One character over holds six bits, too few for a byte.
    if (tail == 1)
        return refuse(Base64Error::Reason::InvalidLength, -1);
    if (padding > 0) {
        // Padding must fill the last group exactly, so "QUJD=" and "QQ=" are both refused.
        if (rule == Base64::PaddingRule::Refuse || tail == 0 || tail + padding != 4)
            return refuse(Base64Error::Reason::InvalidPadding, dataLength);
    } else if (rule == Base64::PaddingRule::Require && tail != 0) {
        return refuse(Base64Error::Reason::InvalidPadding, text.size());
    }
    // RFC 4648 section 3.5 lets a decoder refuse non-zero pad bits; refusing keeps one text per value.
    if ((tail == 2 && (last & 0x0F)) || (tail == 3 && (last & 0x03)))
        return refuse(Base64Error::Reason::NonCanonical, dataLength - 1);

    // Nothing is lost here, as every character has been found to be in the alphabet.
    QByteArray canonical = text.first(dataLength).toLatin1();
    // The padding is put back, so padded and unpadded text reach Qt in the same form.
    if (tail != 0)
        canonical.append(4 - tail, '=');
    auto decoded = QByteArray::fromBase64Encoding(
        canonical,
        (alphabet == Alphabet::Url ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding)
            | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        qCWarning(lcPlatform) << "Base64 text passed the checks but did not decode";
        return refuse(Base64Error::Reason::InvalidCharacter, -1);
    }
    // A member is not moved by a plain return, hence the explicit move.
    return std::move(decoded.decoded);
}

QString encodeWith(QByteArrayView bytes, QByteArray::Base64Options options)
{
    // The raw array borrows the bytes without copying; it lasts only for this expression.
    return QString::fromLatin1(QByteArray::fromRawData(bytes.data(), bytes.size()).toBase64(options));
}

} // namespace

namespace Base64 {

QString encode(QByteArrayView bytes)
{
    return encodeWith(bytes, QByteArray::Base64Encoding);
}

std::expected<QByteArray, Base64Error> decode(QStringView text)
{
    // "QQ" is refused here and "QQ==" gives the one byte "A"; empty text gives empty data.
    return decodeStrict(text, Alphabet::Standard, PaddingRule::Require);
}

QString encodeUrl(QByteArrayView bytes, Padding padding)
{
    // The byte "A" becomes "QQ" when padding is omitted and "QQ==" otherwise.
    return encodeWith(bytes,
                      padding == Padding::Omit ? QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                               : QByteArray::Base64Options(QByteArray::Base64UrlEncoding));
}

std::expected<QByteArray, Base64Error> decodeUrl(QStringView text, PaddingRule padding)
{
    return decodeStrict(text, Alphabet::Url, padding);
}

} // namespace Base64
