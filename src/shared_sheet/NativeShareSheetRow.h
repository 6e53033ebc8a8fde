#pragma once

#include "shared_sheet/NativeMemberAction.h"

#include <QList>
#include <QString>

#include <optional>

// One line of the share sheet: a joined member or a pending invite, as the model decided to show it.
struct NativeShareSheetRow {
    enum class Badge {
        owner,
        you
    };

    QString key; // the user id, or "invite:" and the invited address as listed
    QString name;
    QString email;
    QString initials;
    std::optional<QString> color; // "#" and six lower-case hex digits; none for an invite
    QString roleLabel;
    QList<Badge> badges;
    bool pending = false;
    bool keyReset = false;
    bool verified = false;
    bool inviterGone = false;
    QList<NativeMemberAction> actions;

    friend bool operator==(const NativeShareSheetRow&, const NativeShareSheetRow&) = default;
};
