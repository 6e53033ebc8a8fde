#pragma once

#include "platform/VocabularyWord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A member's or an invite's role as the shared document records it: exactly "owner", "editor" or
// "reader". A recorded text outside the set is kept (as Other) and makes its entry ill-formed.
enum class NativeMembershipRole : quint8 {
    Other,
    Owner,
    Editor,
    Reader
};

template<> struct VocabularyTexts<NativeMembershipRole> {
    static constexpr std::array<QStringView, 4> texts{u"", u"owner", u"editor", u"reader"};
};

// Who belongs to a shared script, as its document records it: members by user id, invites by
// normalised e-mail address. Every address that becomes a key or is compared goes through
// normalizedEmail. Pure values; any thread.
struct NativeSharedMembership {
    using Role = NativeMembershipRole;
    using RoleWord = VocabularyWord<NativeMembershipRole>;

    struct Entry {
        RoleWord role;
        QString by;
        std::optional<QString> email;

        // One of the three roles, and a non-empty recorder in form C.
        bool isWellFormed() const;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QMap<QString, Entry> members;
    QMap<QString, Entry> invites;

    // Trimmed by the sharing white-space set, compatibility-composed and lower-cased; empty when the
    // address is unusable (255 UTF-16 units or more, or not of the form local@domain.tld).
    static QString normalizedEmail(const QString& address);
    // Whether a scalar is in the sharing white-space set (which holds neither U+0085 nor U+180E).
    static bool isWhiteSpace(char32_t scalar);
    // The text without white-space-set scalars at either end.
    static QString trimmed(const QString& text);
    // Ascending by the code points of the texts' canonical composition.
    static bool lessThan(const QString& a, const QString& b);
    static void sort(QStringList& texts);

    // Whether the record names the user as a member: a well-formed (form C) user id whose entry is
    // well-formed.
    bool namesMember(const QString& userId) const;
    // Who recorded the invitation of an address (normalised first), when that entry is well-formed.
    std::optional<QString> inviteRecordedBy(const QString& email) const;
    // Whether some member's entry, well-formed or not, holds the address once normalised.
    bool memberHoldsEmail(const QString& email) const;
    // Two well-formed members, or two well-formed invites, with one address.
    bool emailRecordedTwice() const;

    friend bool operator==(const NativeSharedMembership&, const NativeSharedMembership&) = default;
};
