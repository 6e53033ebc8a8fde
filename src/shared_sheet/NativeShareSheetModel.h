#pragma once

#include "shared_keys/NativeMemberKeyStates.h"
#include "service/NativeCollaborationEnums.h"
#include "service/NativeSharedMember.h"
#include "shared_sheet/NativeShareSheetRow.h"
#include "shared_sheet/NativeShareSheetViewer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class NativeAnyError;

// What the share sheet shows: the roles the viewer may invite with and the rows in display order, plus
// the small text rules of the sheet. Pure; any thread.
struct NativeShareSheetModel {
    QList<NativeInviteRole> inviteRoles;
    QList<NativeShareSheetRow> rows;

    // The rows of a member list (kept in its order) for a viewer. `inviters` maps a normalised address to
    // the member who recorded its invite; `recordedMembers` is none when no record is at hand.
    static NativeShareSheetModel model(const QList<NativeSharedMember>& members, const NativeShareSheetViewer& viewer,
                                       const NativeMemberKeyStates& keys, bool dark,
                                       const QHash<QString, QString>& inviters,
                                       const std::optional<QSet<QString>>& recordedMembers);

    struct Split {
        QStringList emails;
        QString rest;
        friend bool operator==(const Split&, const Split&) = default;
    };
    // The invite field's text cut at commas, semicolons and white space. With `all` false the text after
    // the last separator is the rest, still being typed. Repeats (ignoring case) are dropped.
    static Split splitEmails(const QString& text, bool all);

    // The one line the sheet shows for a failed operation.
    static QString message(const NativeAnyError& error);

    // Each joined member's palette colour by list position; the first occurrence of a user id wins.
    static QHash<QString, QString> colorHexes(const QList<NativeSharedMember>& members, bool dark);

    friend bool operator==(const NativeShareSheetModel&, const NativeShareSheetModel&) = default;
};
