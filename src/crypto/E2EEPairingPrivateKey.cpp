/*
 * Runs the P-256 key agreement of a pairing on OpenSSL. A key comes from generate or
 * fromPrivateScalar, and publicKey exports the half to send. Given the other device's point,
 * wrapKey calls sharedSecret, which checks the form, imports the point through peerKey and derives
 * the ECDH secret; wrapKey then turns that secret into the envelope key with HKDF. OpenSSL objects
 * sit in owning pointers, so an early return frees what was made so far.
 */
#include "crypto/E2EEPairingPrivateKey.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EELabels.h"
#include "crypto/E2EEPairing.h"

#include <QtGlobal>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char GroupName[] = "prime256v1";

// Makes the free function part of the deleter's type, so the owning pointers store no function
// pointer. Numbers and points use the clearing variants, because fromPrivateScalar puts the
// private scalar into a number.
template<typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_clear_free>>;
using Group = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_clear_free>>;

// The free function is passed here because the header only declares evp_pkey_st. If the shared
// pointer cannot allocate its bookkeeping, its constructor frees the key.
std::shared_ptr<evp_pkey_st> shared(PKey key)
{
    return std::shared_ptr<evp_pkey_st>(key.release(), EVP_PKEY_free);
}

// Builds an EC key of the pairing curve from OpenSSL parameters; the selection says which halves are given.
PKey fromData(OSSL_PARAM_BLD* builder, int selection)
{
    // The builder refers to the pushed values without copying them, so callers must keep those
    // alive until this call has gathered them.
    const Params params(OSSL_PARAM_BLD_to_param(builder));
    const PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1
        || EVP_PKEY_fromdata(context.get(), &key, selection, params.get()) != 1)
        return {};
    return PKey(key);
}

// The other device's key: OpenSSL refuses coordinates off the curve or outside the field on import, and the
// public check refuses the point at infinity and points outside the group.
PKey peerKey(QByteArrayView point)
{
    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, GroupName, 0) != 1
        || OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), size_t(point.size()))
            != 1)
        return {};
    PKey key = fromData(builder.get(), EVP_PKEY_PUBLIC_KEY);
    if (!key)
        return {};
    const PKeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1)
        return {};
    return key;
}

} // namespace

E2EEPairingPrivateKey E2EEPairingPrivateKey::generate()
{
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", GroupName));
    // Generation fails only when the random generator or memory does; a weaker key is no way out.
    if (!key)
        qFatal("Could not make a P-256 key.");
    return E2EEPairingPrivateKey(shared(std::move(key)));
}

std::optional<E2EEPairingPrivateKey> E2EEPairingPrivateKey::fromPrivateScalar(QByteArrayView scalar)
{
    if (scalar.size() != SharedSecretLength)
        return std::nullopt;
    const Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    const Number d(BN_bin2bn(reinterpret_cast<const unsigned char*>(scalar.data()), int(scalar.size()), nullptr));
    // A private scalar runs from 1 to the group order minus one. Zero would give the point at
    // infinity, and larger scalars would only repeat the keys of smaller ones.
    if (!group || !d || BN_is_zero(d.get()) || BN_cmp(d.get(), EC_GROUP_get0_order(group.get())) >= 0)
        return std::nullopt;
    const Point q(EC_POINT_new(group.get()));
    unsigned char encoded[PublicKeyLength];
    // Multiplies the group's generator by d; the null point leaves out a second term. A scalar of
    // 31 zero bytes and 0x01 gives the generator itself as public key.
    if (!q || EC_POINT_mul(group.get(), q.get(), d.get(), nullptr, nullptr, nullptr) != 1
        || EC_POINT_point2oct(group.get(), q.get(), POINT_CONVERSION_UNCOMPRESSED, encoded, sizeof encoded, nullptr)
            != sizeof encoded)
        return std::nullopt;

    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, GroupName, 0) != 1
        || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()) != 1
        || OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded, sizeof encoded) != 1)
        return std::nullopt;
    PKey key = fromData(builder.get(), EVP_PKEY_KEYPAIR);
    if (!key)
        return std::nullopt;
    return E2EEPairingPrivateKey(shared(std::move(key)));
}

QByteArray E2EEPairingPrivateKey::publicKey() const
{
    QByteArray point(PublicKeyLength, Qt::Uninitialized);
    size_t length = 0;
    // Exactly 65 bytes are accepted: a compressed point has 33 and would leave the rest of the
    // buffer unset.
    if (EVP_PKEY_get_octet_string_param(m_key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                        reinterpret_cast<unsigned char*>(point.data()), size_t(point.size()), &length)
            != 1
        || length != size_t(PublicKeyLength))
        qFatal("Could not read a P-256 public key.");
    return point;
}

std::expected<QByteArray, E2EEError> E2EEPairingPrivateKey::sharedSecret(QByteArrayView otherPublicKey) const
{
    if (auto checked = E2EEPairing::requirePublicKey(otherPublicKey); !checked)
        return std::unexpected(checked.error());
    const PKey peer = peerKey(otherPublicKey);
    if (!peer)
        return std::unexpected(
            E2EEError{E2EEError::Reason::key, u"The other device's public key is not a P-256 point."_s});

    const PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, m_key.get(), nullptr));
    QByteArray secret(SharedSecretLength, Qt::Uninitialized);
    // Goes in as the room in the buffer and comes back as the number of bytes written, hence the
    // check after the derivation.
    size_t length = size_t(secret.size());
    // The order is fixed: init, peer, derive. The final 1 has OpenSSL validate the peer as it is
    // set.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1
        || EVP_PKEY_derive_set_peer_ex(context.get(), peer.get(), 1) != 1
        || EVP_PKEY_derive(context.get(), reinterpret_cast<unsigned char*>(secret.data()), &length) != 1
        || length != size_t(SharedSecretLength)) {
        // A failed derivation may have left part of a secret in the buffer.
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
        return std::unexpected(
            E2EEError{E2EEError::Reason::key, u"The other device's public key is not a P-256 point."_s});
    }
    return secret;
}

std::expected<E2EEKey, E2EEError> E2EEPairingPrivateKey::wrapKey(QByteArrayView otherPublicKey,
                                                                 const QByteArray& keyId) const
{
    auto secret = sharedSecret(otherPublicKey);
    if (!secret)
        return std::unexpected(secret.error());
    // Both devices reach the same secret from opposite halves, so the same label gives them the
    // same key. HKDF is needed because a raw x coordinate is not uniformly random.
    QByteArray keyBytes = E2EEDigest::hkdfSHA256(*secret, {}, QByteArrayView(E2EELabels::pairing));
    E2EEBytes::wipe(*secret);
    auto key = E2EEKey::make(keyId, keyBytes);
    E2EEBytes::wipe(keyBytes);
    Q_ASSERT(key);
    return *key;
}
