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

    friend bool operator==(const NativeSharedMembership&, const NativeSharedMembership&) = default;
};
