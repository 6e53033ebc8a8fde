#pragma once

#include "service/NativeCollaborationEnums.h"
#include "shared/membership/NativeMembershipPlan.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// A change of the script's membership record, carried through the engine unchanged: the engine writes it
// with NativeMembershipRecord::apply on its working copy inside one local change.
struct NativeMembershipEdit {
    struct RecordInvites {
        QStringList emails; // any form; normalised when written
        NativeInviteRole role = NativeInviteRole::editor;
        QString by;
    };
    struct RecordRole {
        QString userId;
        NativeInviteRole role = NativeInviteRole::editor;
    };
    struct RootTransfer {
        QString from;
        QString to;
    };
    struct ForgetMember {
        QString userId;
        std::optional<QString> email;
    };
    struct ForgetInvite {
        QString email;
    };
    struct Reconcile {
        NativeMembershipPlan plan;
    };
    struct Leave {
        NativeMembershipRestore restore;
    };
    struct Restore {
        NativeMembershipRestore restore;
    };

    std::variant<RecordInvites, RecordRole, RootTransfer, ForgetMember, ForgetInvite, Reconcile, Leave, Restore> value;
};
