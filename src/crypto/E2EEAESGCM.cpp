/*
 * Runs AES-256-GCM through OpenSSL's EVP interface, sealing into a new buffer or in place and
 * opening back to plaintext. Each operation makes its own cipher context through start, feeds the
 * additional data and then the body through update, and finishes with the tag, so no state
 * outlives a call. A failure while starting or sealing ends the process through qFatal, while a
 * failed open is an ordinary empty result that the caller must handle.
 */
#include "crypto/E2EEAESGCM.h"

#include "crypto/E2EEBytes.h"

#include <QtGlobal>

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace E2EEAESGCM {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The non-const data() detaches a shared array first, so writing through this pointer never
// reaches another holder's bytes.
unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}
const unsigned char* bytes(QByteArrayView data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

CipherContext start(QByteArrayView key, QByteArrayView nonce, bool encrypting)
{
    // OpenSSL gets bare pointers and reads 32 key bytes and 12 nonce bytes whatever the views'
    // sizes, so exact lengths are the caller's duty.
    Q_ASSERT(key.size() == KeyLength && nonce.size() == NonceLength);
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // 12 bytes is GCM's default nonce length, so no length needs setting.
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce), encrypting ? 1 : 0)
            != 1)
        qFatal("AES-256-GCM could not start.");
    return context;
}

// Feeds data in slices an int can count, for bodies of any size.
bool update(EVP_CIPHER_CTX* context, unsigned char* out, QByteArrayView in)
{
    qsizetype done = 0;
    while (done < in.size()) {
        // The length parameter is an int: a body of 3 GiB goes in as three slices of 1,073,741,823
        // bytes and a last one of 3.
        const int slice = int(qMin<qsizetype>(in.size() - done, INT_MAX / 2));
        int written = 0;
        // A null out makes OpenSSL take the input as additional data, authenticated but not
        // encrypted; such data must go in before the body.
        if (EVP_CipherUpdate(context, out ? out + done : nullptr, &written, bytes(in) + done, slice) != 1)
            return false;
        // GCM writes as many bytes as it reads, so one offset serves both input and output.
        done += slice;
    }
    return true;
}

} // namespace

QByteArray seal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext, QByteArrayView additionalData)
{
    const CipherContext context = start(key, nonce, true);
    QByteArray output(plaintext.size() + TagLength, Qt::Uninitialized);
    int finalLength = 0;
    // The tag exists only after the final call, which itself writes no bytes in GCM, so pointing
    // it at the tag's place does no harm. 100 bytes of plaintext give 116 of output, with the tag
    // at offset 100.
    const bool ok = update(context.get(), nullptr, additionalData) && update(context.get(), bytes(output), plaintext)
        && EVP_CipherFinal_ex(context.get(), bytes(output) + plaintext.size(), &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(TagLength), bytes(output) + plaintext.size())
            == 1;
    if (!ok)
        qFatal("AES-256-GCM could not seal.");
    return output;
}

void sealInPlace(QByteArrayView key, QByteArrayView nonce, char* data, qsizetype length, QByteArrayView additionalData,
                 char* tag)
{
    const CipherContext context = start(key, nonce, true);
    auto* out = reinterpret_cast<unsigned char*>(data);
    int finalLength = 0;
    // GCM encrypts in place: the output may be the input itself.
    const bool ok = update(context.get(), nullptr, additionalData)
        && update(context.get(), out, QByteArrayView(data, length))
        && EVP_CipherFinal_ex(context.get(), out + length, &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(TagLength), tag) == 1;
    if (!ok)
        qFatal("AES-256-GCM could not seal.");
}

std::optional<QByteArray> open(QByteArrayView key, QByteArrayView nonce, QByteArrayView ciphertextAndTag,
                               QByteArrayView additionalData)
{
    // Exactly 16 bytes pass: that is an empty body with its tag, which still has to authenticate.
    if (ciphertextAndTag.size() < TagLength)
        return std::nullopt;
    const QByteArrayView ciphertext = ciphertextAndTag.first(ciphertextAndTag.size() - TagLength);
    QByteArray tag = ciphertextAndTag.last(TagLength).toByteArray();
    const CipherContext context = start(key, nonce, false);
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    int finalLength = 0;
    // The final call compares the tag, so it must be set before then, and the decrypted bytes
    // count for nothing until that call returns 1.
    const bool ok = update(context.get(), nullptr, additionalData)
        && update(context.get(), bytes(plaintext), ciphertext)
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(TagLength), tag.data()) == 1
        && EVP_CipherFinal_ex(context.get(), bytes(plaintext) + ciphertext.size(), &finalLength) == 1;
    if (!ok) {
        E2EEBytes::wipe(plaintext);
        return std::nullopt;
    }
    return plaintext;
}

} // namespace E2EEAESGCM
