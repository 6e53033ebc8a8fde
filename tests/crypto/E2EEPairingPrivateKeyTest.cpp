// P-256 key agreement of device pairing, against NIST's KAS ECC validity vectors (P-256, both roles).
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEError.h"
#include "crypto/E2EEPairingPrivateKey.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks E2EEPairingPrivateKey: its scalars, public points, shared secrets and wrap keys.
// section() reads records from a vector file, point() and scalar() turn a record's hex into the
// bytes the key class takes, and agree() runs one side of the exchange. The vector test runs each
// record from both sides and judges it by the file's result code. Other tests cover malformed
// points, fresh keys, the scalar range and the wrap key. The vector files must be installed in
// this folder, or the tests that read them fail.
const QString VectorFolder = u"/usr/lib/python3/dist-packages/cryptography_vectors/asymmetric/ECDH/"_s;
const E2EEError NotAPoint{E2EEError::Reason::key, u"The other device's public key is not a P-256 point."_s};

using Vector = QHash<QByteArray, QByteArray>;

// The records of one curve's section of a CAVS ".fax" file: "NAME = value" lines, a blank line between.
QList<Vector> section(const QString& fileName, QByteArrayView header)
{
    // An unreadable file gives an empty list, which the callers' size assertions turn into a
    // failure.
    QFile file(VectorFolder + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Vector> records;
    bool inside = false;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        // Each bracketed line switches reading on or off, so a section ends where the next header
        // begins.
        if (line.startsWith('['))
            inside = line == header;
        if (!inside)
            continue;
        const qsizetype equals = line.indexOf(" = ");
        if (equals < 0)
            continue;
        const QByteArray name = line.first(equals);
        // COUNT opens a record and later names go into the last one; names before the section's
        // first COUNT are dropped.
        if (name == "COUNT")
            records.append(Vector());
        if (!records.isEmpty())
            records.last().insert(name, line.sliced(equals + 3));
    }
    return records;
}

// Builds the uncompressed form: 0x04, then x and y. For "IUT" the fields read are QsIUTx and
// QsIUTy.
QByteArray point(const Vector& v, QByteArrayView who)
{
    return '\x04' + QByteArray::fromHex(v.value("Qs" + who + 'x')) + QByteArray::fromHex(v.value("Qs" + who + 'y'));
}

QByteArray scalar(const Vector& v, QByteArrayView who)
{
    return QByteArray::fromHex(v.value("ds" + who));
}

// The number in "Result = F (5 - IUT's Static public key X fails PKV 5.6.2.5)".
int resultCode(const Vector& v)
{
    const QByteArray result = v.value("Result");
    // From "F (5 - IUT's ..." the part after the bracket is "5 - IUT's ...", whose first word
    // gives 5.
    return result.mid(result.indexOf('(') + 1).split(' ').value(0).toInt();
}

// A refused scalar comes back with the reason malformed, so it cannot be mistaken for NotAPoint,
// whose reason is key.
std::expected<QByteArray, E2EEError> agree(const QByteArray& privateScalar, const QByteArray& otherPoint)
{
    const auto key = E2EEPairingPrivateKey::fromPrivateScalar(privateScalar);
    if (!key)
        return std::unexpected(E2EEError{E2EEError::Reason::malformed, u"no private key"_s});
    return key->sharedSecret(otherPoint);
}

TEST(E2EEPairingPrivateKeyTest, NISTKeyAgreementValidityVectors)
{
    int checked = 0;
    for (const QString& file : {u"KASValidityTest_ECCStaticUnified_NOKC_ZZOnly_init.fax"_s,
                                u"KASValidityTest_ECCStaticUnified_NOKC_ZZOnly_resp.fax"_s}) {
        const QList<Vector> vectors = section(file, "[EC - SHA256]");
        ASSERT_EQ(vectors.size(), 30) << file.toStdString();
        for (const Vector& v : vectors) {
            SCOPED_TRACE(QString(file + u" COUNT "_s + QString::fromLatin1(v.value("COUNT"))).toStdString());
            const QByteArray z = QByteArray::fromHex(v.value("Z"));
            // Each side joins its own scalar to the other's point; Diffie-Hellman gives both the
            // same secret when scalars and points belong together.
            const auto iut = agree(scalar(v, "IUT"), point(v, "CAVS"));
            const auto cavs = agree(scalar(v, "CAVS"), point(v, "IUT"));

            switch (resultCode(v)) {
            case 0:  // correct
            case 13: // Z starts with a zero nibble: the secret keeps all 32 bytes
                ASSERT_TRUE(iut) << iut.error().message.toStdString();
                EXPECT_EQ(iut->toHex(), z.toHex());
                EXPECT_EQ(cavs, iut);
                EXPECT_EQ(E2EEPairingPrivateKey::fromPrivateScalar(scalar(v, "IUT"))->publicKey(), point(v, "IUT"));
                break;
            case 1: // the other side's x or y is off the curve
            case 2:
                EXPECT_EQ(iut.error(), NotAPoint);
                break;
            case 5: // our own published point is off the curve: the other side refuses it
            case 6:
                EXPECT_EQ(cavs.error(), NotAPoint);
                break;
            case 7: // the private key does not belong to the published point
                // The public point is worked out from the scalar, so the mismatch shows without
                // any agreement.
                EXPECT_NE(E2EEPairingPrivateKey::fromPrivateScalar(scalar(v, "IUT"))->publicKey(), point(v, "IUT"));
                break;
            case 8: // Z changed
                ASSERT_TRUE(iut);
                // The keys themselves agree, so a secret does come out; it is the file's Z that
                // differs from it.
                EXPECT_NE(*iut, z);
                break;
            default:
                ADD_FAILURE() << "unexpected result " << v.value("Result").toStdString();
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 60);
}

TEST(E2EEPairingPrivateKeyTest, RefusesKeysOfTheWrongFormBeforeTheCurve)
{
    const auto key = E2EEPairingPrivateKey::generate();
    const QByteArray good = E2EEPairingPrivateKey::generate().publicKey();
    // The 0x02 form holds a real x in 33 bytes, so it is refused for its form and not for its
    // place on the curve.
    QByteArray compressed = good.first(33);
    compressed[0] = '\x02';
    QByteArray offCurve = good;
    // Index 64 is the last byte of y, after the prefix and 32 bytes of x. For one x the curve
    // holds just y and p − y, so a y changed by one falls off it.
    offCurve[64] = char(offCurve[64] ^ 1);
    QByteArray outsideField = good;
    outsideField.replace(1, 32, QByteArray(32, '\xFF')); // x ≥ p
    // Length and prefix are right, so this passes the form check. It fails at the curve equation,
    // whose constant term is not zero and so rules out x = y = 0.
    QByteArray infinityLike(65, '\0');
    infinityLike[0] = '\x04';
    const E2EEError wrongForm{E2EEError::Reason::key, u"A pairing public key is a 65-byte uncompressed P-256 point."_s};

    EXPECT_EQ(key.sharedSecret(compressed).error(), wrongForm);
    EXPECT_EQ(key.sharedSecret(good.first(64)).error(), wrongForm);
    EXPECT_EQ(key.sharedSecret(QByteArray()).error(), wrongForm);
    EXPECT_EQ(key.sharedSecret(offCurve).error(), NotAPoint);
    EXPECT_EQ(key.sharedSecret(outsideField).error(), NotAPoint);
    EXPECT_EQ(key.sharedSecret(infinityLike).error(), NotAPoint);
}

TEST(E2EEPairingPrivateKeyTest, FreshKeysAgreeAndDiffer)
{
    const auto a = E2EEPairingPrivateKey::generate();
    const auto b = E2EEPairingPrivateKey::generate();

    const auto ab = a.sharedSecret(b.publicKey());
    const auto ba = b.sharedSecret(a.publicKey());

    ASSERT_TRUE(ab);
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(ab->size(), 32);
    EXPECT_EQ(a.publicKey().size(), 65);
    EXPECT_EQ(a.publicKey()[0], '\x04');
    EXPECT_NE(a.publicKey(), b.publicKey());
}

TEST(E2EEPairingPrivateKeyTest, PrivateScalarMustBeInRange)
{
    // The group order n of P-256. A private scalar runs from 1 to n − 1, so n itself is the first
    // value refused at the top.
    const QByteArray order = QByteArray::fromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    QByteArray belowOrder = order;
    // The last byte goes from 0x51 to 0x50 with no borrow, which gives n − 1, the largest scalar
    // allowed.
    belowOrder[31] = char(belowOrder[31] - 1);

    EXPECT_FALSE(E2EEPairingPrivateKey::fromPrivateScalar(QByteArray(32, '\0')));
    EXPECT_FALSE(E2EEPairingPrivateKey::fromPrivateScalar(order));
    // As a number this is in range; the 31-byte length is what fails.
    EXPECT_FALSE(E2EEPairingPrivateKey::fromPrivateScalar(QByteArray(31, '\1')));
    EXPECT_TRUE(E2EEPairingPrivateKey::fromPrivateScalar(belowOrder));
}

TEST(E2EEPairingPrivateKeyTest, WrapKeyIsHKDFOfTheSharedSecretUnderThePairingLabel)
{
    // KAS P-256, initiator file, COUNT 2 (correct): HKDF-SHA256(Z, empty salt, "pair/v1"), worked out apart.
    const QList<Vector> vectors = section(u"KASValidityTest_ECCStaticUnified_NOKC_ZZOnly_init.fax"_s, "[EC - SHA256]");
    ASSERT_GT(vectors.size(), 2);
    const Vector& v = vectors[2];
    ASSERT_EQ(v.value("COUNT"), "2");
    const auto iut = E2EEPairingPrivateKey::fromPrivateScalar(scalar(v, "IUT"));
    const auto cavs = E2EEPairingPrivateKey::fromPrivateScalar(scalar(v, "CAVS"));
    // The id travels with the wrap key and comes back from id(); it is no input to the derivation
    // described above.
    const QByteArray keyId(16, '\x5A');

    const auto key = iut->wrapKey(point(v, "CAVS"), keyId);
    const auto other = cavs->wrapKey(point(v, "IUT"), keyId);

    ASSERT_TRUE(key);
    EXPECT_EQ(key->key().toByteArray().toHex(), "a9bf7c312ef528be861794059beaa52d1af2da727e6265f7bea05b42ff789fca");
    EXPECT_EQ(key->id(), keyId);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->key().toByteArray(), key->key().toByteArray());
    // A point cut to 64 bytes makes wrapKey fail with a key error, not return a key.
    EXPECT_EQ(iut->wrapKey(point(v, "CAVS").first(64), keyId).error().reason, E2EEError::Reason::key);
}

} // namespace
