#include "crypto/E2EESafetyCode.h"

#include "crypto/E2EEX25519.h"

#include <QStringList>
#include <QtEndian>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace E2EESafetyCode {

namespace {

// Part of the format, like the round count: both must be the same on every device.
constexpr char PartyPrefix = '\x01';
constexpr int Rounds = 5200;

struct CheckedParty {
    QByteArray userId;
    QByteArray publicKey;
};

std::expected<CheckedParty, E2EEError> checked(const Party& party)
{
    if (party.userId.contains(QChar(u'\0')) || !QStringView(party.userId).isValidUtf16())
        return std::unexpected(E2EEError{E2EEError::Reason::context,
                                         u"A safety code's userId must be well-formed text with no U+0000."_s});
    if (party.publicKey.size() != E2EEX25519::KeyLength)
        return std::unexpected(
            E2EEError{E2EEError::Reason::key, u"An identity public key is %1 bytes."_s.arg(E2EEX25519::KeyLength)});
    return CheckedParty{party.userId.toUtf8(), party.publicKey};
}

QByteArray bigEndian32(qsizetype value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(quint32(value), bytes.data());
    return bytes;
}

// One fetched digest and one context for all rounds: looking SHA-256 up afresh 10,400 times costs more
// than the hashing.
class Hasher {
public:
    Hasher()
        : m_digest(EVP_MD_fetch(nullptr, "SHA256", nullptr), EVP_MD_free)
        , m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        if (!m_digest || !m_context)
            qFatal("SHA-256 is not available.");
    }

    void hash(std::initializer_list<QByteArrayView> parts, std::array<unsigned char, 32>& out)
    {
        unsigned int length = 0;
        bool ok = EVP_DigestInit_ex2(m_context.get(), m_digest.get(), nullptr) == 1;
        for (const QByteArrayView part : parts)
            ok = ok && EVP_DigestUpdate(m_context.get(), part.data(), size_t(part.size())) == 1;
        ok = ok && EVP_DigestFinal_ex(m_context.get(), out.data(), &length) == 1;
        // Hashing in memory fails only when the library cannot allocate; there is no digest to fall back on.
        if (!ok || length != out.size())
            qFatal("SHA-256 failed.");
    }

private:
    std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> m_digest;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_context;
};

QStringList groups(const CheckedParty& party, Hasher& hasher)
{
    std::array<unsigned char, 32> digest{};
    hasher.hash({QByteArrayView(&PartyPrefix, 1), bigEndian32(party.publicKey.size()), party.publicKey,
                 bigEndian32(party.userId.size()), party.userId},
                digest);
    for (int round = 1; round < Rounds; ++round) {
        const std::array<unsigned char, 32> previous = digest;
        hasher.hash({QByteArrayView(previous.data(), qsizetype(previous.size())), party.publicKey}, digest);
    }
    QStringList result;
    for (int chunk = 0; chunk < 6; ++chunk) {
        quint64 value = 0;
        for (int i = 0; i < 5; ++i)
            value = value << 8 | digest[size_t(chunk * 5 + i)];
        result.append(u"%1"_s.arg(value % 100000, 5, 10, QChar(u'0')));
    }
    return result;
}

} // namespace

std::expected<QString, E2EEError> code(const Party& first, const Party& second)
{
    auto a = checked(first);
    if (!a)
        return std::unexpected(a.error());
    auto b = checked(second);
    if (!b)
        return std::unexpected(b.error());
    if (a->userId == b->userId)
        return std::unexpected(
            E2EEError{E2EEError::Reason::context, u"A safety code compares two different writers."_s});
    // QByteArray compares as unsigned bytes, a proper prefix first: exactly the order both devices must agree on.
    if (b->userId < a->userId)
        std::swap(*a, *b);
    Hasher hasher;
    return (groups(*a, hasher) + groups(*b, hasher)).join(u' ');
}

} // namespace E2EESafetyCode
