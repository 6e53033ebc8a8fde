/*
 * Turns a member list and its viewer into the rows, actions and invite roles of the share sheet.
 * model() first gathers the ids of joined members, then builds the rows in one pass, taking
 * colours from colorHexes() and the permitted actions from memberActions(). Splitting typed
 * addresses and wording failures are separate helpers that share no state with it.
 */
#include "shared_sheet/NativeShareSheetModel.h"

#include "platform/TextCase.h"
#include "platform/TextNormalization.h"
#include "errors/NativeAnyError.h"
#include "service/NativeSharedSyncError.h"
#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/membership/NativeSharedNames.h"

#include <QChar>

#include <algorithm>

namespace {

using Action = NativeMemberAction;

// Root and owner both read "Owner"; model() tells the root apart with the owner badge.
QString roleLabel(NativeSharedRole role)
{
    return role == NativeSharedRole::editor ? QStringLiteral("Editor") : QStringLiteral("Owner");
}

QString roleLabel(NativeInviteRole role)
{
    return role == NativeInviteRole::editor ? QStringLiteral("Editor") : QStringLiteral("Owner");
}

// An absent role equals neither value, so a viewer without a role manages no invites.
bool managesInvites(const std::optional<NativeSharedRole>& role)
{
    return role == NativeSharedRole::root || role == NativeSharedRole::owner;
}

QList<Action> memberActions(const NativeJoinedMember& member, bool own, const std::optional<NativeSharedRole>& viewer)
{
    // The viewer's own row returns early, so it never offers verify. A root gets no leave action.
    if (own)
        return member.role == NativeSharedRole::root ? QList<Action>{} : QList<Action>{Action::leave};
    QList<Action> actions;
    // Transfer appears only on an owner's row: an editor has to be made owner before the root can
    // hand the script over.
    if (viewer == NativeSharedRole::root) {
        if (member.role == NativeSharedRole::owner)
            actions = {Action::makeEditor, Action::transfer, Action::remove};
        else if (member.role == NativeSharedRole::editor)
            actions = {Action::makeOwner, Action::remove};
    } else if (viewer == NativeSharedRole::owner && member.role == NativeSharedRole::editor) {
        actions = {Action::remove};
    }
    // Verifying depends on the member having a listed key, not on the viewer's role, so an editor
    // can verify others too.
    if (member.identityKey)
        actions.append(Action::verify);
    return actions;
}

// Whether the member who recorded an address's invite is no longer among the joined members.
bool inviterGone(const QString& email, const QHash<QString, QString>& inviters, const QSet<QString>& joinedIds)
{
    // The map is keyed by normalised address, so the lookup must normalise too. An address with no
    // recorded inviter counts as not gone.
    const auto found = inviters.constFind(NativeSharedMembership::normalizedEmail(email));
    return found != inviters.cend() && !joinedIds.contains(*found);
}

// The platform's white-space-and-newline set, with the invite field's own separators.
bool separates(char32_t c)
{
    // Tab to carriage return and U+0085 are control characters in Unicode, so the category test
    // below would miss them.
    if (c == u',' || c == u';' || (c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

QString modelFoldedCase(const QString& text)
{
    // Composing after lower-casing makes an accented letter match whether it was typed as one code
    // point or as a letter plus a combining mark.
    return TextNormalization::normalized(TextCase::lower(text), TextNormalization::Form::NFC);
}

} // namespace

QHash<QString, QString> NativeShareSheetModel::colorHexes(const QList<NativeSharedMember>& members, bool dark)
{
    const auto& palette = dark ? NativeCollaboratorColors::dark : NativeCollaboratorColors::light;
    QHash<QString, QString> colors;
    qsizetype position = 0;
    for (const NativeSharedMember& member : members) {
        const NativeJoinedMember* joined = member.joined();
        if (!joined)
            continue;
        // A repeated id keeps its first colour but still uses up a position: joined ids A, A, B
        // take positions 0, 0 and 2, wrapped by the palette size. Pending invites use up none.
        if (!colors.contains(joined->userId))
            colors.insert(joined->userId, QString::fromLatin1(palette[std::size_t(position) % palette.size()]));
        ++position;
    }
    return colors;
}

NativeShareSheetModel NativeShareSheetModel::model(const QList<NativeSharedMember>& members,
                                                   const NativeShareSheetViewer& viewer,
                                                   const NativeMemberKeyStates& keys, bool dark,
                                                   const QHash<QString, QString>& inviters,
                                                   const std::optional<QSet<QString>>& recordedMembers)
{
    NativeShareSheetModel result;
    const QHash<QString, QString> colors = colorHexes(members, dark);
    QSet<QString> joinedIds;
    // Gathered before any row is built, because an inviter may stand later in the list than the
    // person invited.
    for (const NativeSharedMember& member : members)
        if (const NativeJoinedMember* joined = member.joined())
            joinedIds.insert(joined->userId);

    for (const NativeSharedMember& member : members) {
        if (const NativePendingInvite* invite = member.invited()) {
            if (!managesInvites(viewer.role))
                continue;
            NativeShareSheetRow row;
            // The prefix keeps an invite's key apart from the bare user ids that key joined rows.
            row.key = QStringLiteral("invite:") + invite->email;
            row.name = invite->email;
            row.email = invite->email;
            row.initials = NativeSharedNames::initials(invite->email);
            row.roleLabel = roleLabel(invite->role);
            row.pending = true;
            row.inviterGone = inviterGone(invite->email, inviters, joinedIds);
            // An owner sees an invite for the owner role but can't cancel it; only the root can.
            if (viewer.role == NativeSharedRole::root || invite->role == NativeInviteRole::editor)
                row.actions = {Action::cancelInvite};
            result.rows.append(row);
            continue;
        }
        // Relies on a member that isn't an invite being a joined one; the pointer is not tested.
        const NativeJoinedMember& joined = *member.joined();
        const bool own = joined.userId == viewer.userId;
        NativeShareSheetRow row;
        row.key = joined.userId;
        row.name = NativeSharedNames::personName(joined.name, joined.email);
        row.email = joined.email;
        row.initials = NativeSharedNames::initials(row.name);
        row.color = colors.value(joined.userId);
        row.roleLabel = roleLabel(joined.role);
        if (joined.role == NativeSharedRole::root)
            row.badges.append(NativeShareSheetRow::Badge::owner);
        if (own)
            row.badges.append(NativeShareSheetRow::Badge::you);
        row.keyReset = keys.reset.contains(joined.userId);
        row.verified = keys.verified.contains(joined.userId);
        // Flagged only when a record is at hand, it lacks this member, and the recorded inviter
        // has left. Without a record nothing is flagged.
        row.inviterGone = recordedMembers && !recordedMembers->contains(joined.userId)
            && inviterGone(joined.email, inviters, joinedIds);
        row.actions = memberActions(joined, own, viewer.role);
        result.rows.append(row);
    }

    // Editors and viewers without a role keep an empty list, so they have no role to invite with.
    if (viewer.role == NativeSharedRole::root)
        result.inviteRoles = {NativeInviteRole::editor, NativeInviteRole::owner};
    else if (viewer.role == NativeSharedRole::owner)
        result.inviteRoles = {NativeInviteRole::editor};
    return result;
}

NativeShareSheetModel::Split NativeShareSheetModel::splitEmails(const QString& text, bool all)
{
    QStringList parts;
    QString part;
    // Walks whole code points, so a character stored as a surrogate pair is tested and copied in
    // one piece.
    for (const uint c : text.toUcs4()) {
        if (separates(c)) {
            parts.append(part);
            part.clear();
        } else {
            part += QStringView(QChar::fromUcs4(c));
        }
    }
    // Added even when empty, so takeLast() below always has a part to take. For "ann, Ann bo" the
    // parts are "ann", an empty one, "Ann" and "bo"; with `all` false the rest is "bo" and the
    // emails are just "ann".
    parts.append(part);

    Split split;
    if (!all)
        split.rest = parts.takeLast();
    QSet<QString> seen;
    for (const QString& address : std::as_const(parts)) {
        if (address.isEmpty())
            continue;
        const QString folded = modelFoldedCase(address);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        // The first spelling is kept as typed; the folded form serves only to find repeats.
        split.emails.append(address);
    }
    return split;
}

QString NativeShareSheetModel::message(const NativeAnyError& error)
{
    // Only a refusal with one of these two codes gets its own sentence; other refusals and other
    // kinds of error fall through to the general one.
    if (const auto* sync = error.as<NativeSharedSyncError>();
        sync && sync->kind() == NativeSharedSyncError::Kind::refused) {
        if (sync->code() == NativeCollaborationCode::roleNotAllowed)
            return QStringLiteral("Your role can't do that.");
        if (sync->code() == NativeCollaborationCode::memberLimit)
            return QStringLiteral("A script can have up to 50 people.");
    }
    return QStringLiteral("That didn't go through. Try again.");
}
