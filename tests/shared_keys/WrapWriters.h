/*
 * Makes a writer with a random X25519 identity and turns it into the entries of a member list. The
 * key pair is created once in make(), and listed() and joined() encode its public half, so the
 * listed key belongs to the private key held in identity.
 */
#pragma once

#include "shared_keys/NativeIdentityKeyPair.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"
#include "service/NativeSharedMember.h"

#include <memory>

// A writer with a fresh identity key, as the wrap and rotation tests list them.
struct WrapWriter {
    QString userId;
    QString email;
    std::shared_ptr<const NativeIdentityKeyPair> identity;

    static WrapWriter make(const QString& userId, const QString& email, qint64 version = 1)
    {
        QByteArray raw = E2EERandom::bytes(E2EEX25519::KeyLength);
        const auto key = E2EEX25519::privateKey(raw);
        // The wipe comes after the key object is made, since it clears the bytes the key is built
        // from.
        E2EEBytes::wipe(raw);
        const QByteArray publicKey = key->publicKey();
        return {userId, email,
                std::make_shared<const NativeIdentityKeyPair>(userId, publicKey, E2EEIdentityKey::keyId(publicKey),
                                                              *key, version)};
    }

    NativeListedKey listed() const
    {
        return {E2EEBytes::base64URL(identity->publicKey()), E2EEBytes::base64URL(identity->keyId()),
                identity->version()};
    }

    NativeSharedMember joined(bool withKey = true) const
    {
        NativeJoinedMember member;
        member.userId = userId;
        member.email = email;
        // Without the key, identityKey stays unset: the writer has joined but lists no key.
        if (withKey)
            member.identityKey = listed();
        return {member};
    }
};
