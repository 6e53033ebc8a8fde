#pragma once

#include <QMap>
#include <QString>

#include <optional>

// Who belongs to a shared script, as its document records it: members by user id, invites by
// normalised e-mail address.
struct NativeSharedMembership {
    enum class Role { owner, editor, reader };

    struct Entry {
        QString role;
        QString by;
        std::optional<QString> email;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QMap<QString, Entry> members;
    QMap<QString, Entry> invites;

    static QString roleText(Role role);
    // Trimmed, compatibility-composed and lower-cased; empty when the address is unusable (255 UTF-16
    // units or more, or not of the form local@domain.tld).
    static QString normalizedEmail(const QString& address);

    // Whether the record names the user as a member: a well-formed (form C) user id whose entry has one of
    // the three roles and a well-formed recorder.
    bool namesMember(const QString& userId) const;
    // Who recorded the invitation of an address (normalised first), when that entry is well-formed.
    std::optional<QString> inviteRecordedBy(const QString& email) const;
    // Whether some member's entry holds exactly this address, once normalised.
    bool memberHoldsEmail(const QString& email) const;

    friend bool operator==(const NativeSharedMembership&, const NativeSharedMembership&) = default;
};
