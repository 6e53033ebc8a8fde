#pragma once

#include "service/NativeCollaborationEnums.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

struct JSONValue;

// This account's identity key as the service stores it; the private half stays sealed.
struct NativeIdentityKeyRecord {
    QString publicKey;
    QString keyId;
    QString sealedPrivateKey;
    qint64 version = 1;

    static std::optional<NativeIdentityKeyRecord> read(const JSONValue* value);

    friend bool operator==(const NativeIdentityKeyRecord&, const NativeIdentityKeyRecord&) = default;
};

// A member's identity key as the service lists it.
struct NativeListedKey {
    QString publicKey;
    QString keyId;
    qint64 version = 1;

    static std::optional<NativeListedKey> read(const JSONValue* value);

    friend bool operator==(const NativeListedKey&, const NativeListedKey&) = default;
};

struct NativeJoinedMember {
    QString userId;
    QString name;
    QString email;
    std::optional<QString> image;
    NativeSharedRole role = NativeSharedRole::editor;
    QString joinedAt;
    std::optional<NativeListedKey> identityKey;
    NativeMemberKeyState keyState = NativeMemberKeyState::waiting;
    bool you = false; // this entry is the signed-in account

    friend bool operator==(const NativeJoinedMember&, const NativeJoinedMember&) = default;
};

struct NativePendingInvite {
    QString email;
    NativeInviteRole role = NativeInviteRole::editor;
    QString invitedAt;

    friend bool operator==(const NativePendingInvite&, const NativePendingInvite&) = default;
};

// One entry of a member list: a joined member or a pending invite.
struct NativeSharedMember {
    std::variant<NativeJoinedMember, NativePendingInvite> value;

    const NativeJoinedMember* joined() const { return std::get_if<NativeJoinedMember>(&value); }
    const NativePendingInvite* invited() const { return std::get_if<NativePendingInvite>(&value); }

    // The most entries a list may hold: the service lets a script have 50 people, members and invites
    // together; anything near this many is no answer of it.
    static constexpr qsizetype maximumListed = 1000;

    static std::optional<NativeSharedMember> read(const JSONValue* value);
    // A JSON array of members. One unreadable entry, two joined entries of one user, or more than
    // `maximumListed` entries spoil the list; invites may repeat.
    static std::optional<QList<NativeSharedMember>> list(const JSONValue* value);

    friend bool operator==(const NativeSharedMember&, const NativeSharedMember&) = default;
};
