#pragma once

#include "service/NativeCollaborationEnums.h"
#include "shared/membership/NativeSharedMembership.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An invite this writer sent through the service that the membership record may not hold yet.
struct NativeUnrecordedInvite {
    QString email;
    NativeInviteRole role = NativeInviteRole::editor;
    friend bool operator==(const NativeUnrecordedInvite&, const NativeUnrecordedInvite&) = default;
};

// What a reconciliation reports besides its changes.
enum class NativeMembershipProblem {
    inviteClaimedTwice
};

// What one reconciliation writes into the membership record; `by` is the writer of every entry.
struct NativeMembershipPlan {
    // A listed member to record, converting the invite of `email`.
    struct Conversion {
        QString userId;
        NativeSharedMembership::Role role = NativeSharedMembership::Role::Editor;
        QString email;
        bool fromRecordedInvite = false;
        friend bool operator==(const Conversion&, const Conversion&) = default;
    };
    struct RoleChange {
        QString userId;
        NativeSharedMembership::Role role = NativeSharedMembership::Role::Editor;
        friend bool operator==(const RoleChange&, const RoleChange&) = default;
    };

    QString by;
    QList<Conversion> members;
    QList<RoleChange> roles;
    QList<NativeUnrecordedInvite> invites;
    QStringList forgetMembers;
    QStringList forgetInvites;
    std::optional<NativeMembershipProblem> problem;

    // Nothing to write (`by` and `problem` do not count).
    bool isEmpty() const
    {
        return members.isEmpty() && roles.isEmpty() && invites.isEmpty() && forgetMembers.isEmpty()
            && forgetInvites.isEmpty();
    }
    friend bool operator==(const NativeMembershipPlan&, const NativeMembershipPlan&) = default;
};

// A plan before its new members' invite claims were checked.
struct NativeMembershipDraft : NativeMembershipPlan {
    // Asked with (e-mail, user id); false refuses the claim (a test that fails answers false).
    using ClaimTest = std::function<bool(const QString& email, const QString& userId)>;
    // Drops each conversion the test refuses, keeping its recorded invite; a refusal is inviteClaimedTwice.
    NativeMembershipPlan claimed(const ClaimTest& test) const;
};

// What a leave removes from the record and a refused leave puts back.
struct NativeMembershipRestore {
    QString userId;
    std::optional<NativeSharedMembership::Entry> member;
    QMap<QString, NativeSharedMembership::Entry> invites;
    QStringList addresses;
    friend bool operator==(const NativeMembershipRestore&, const NativeMembershipRestore&) = default;
};
