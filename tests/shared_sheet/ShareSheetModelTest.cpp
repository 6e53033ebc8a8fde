/*
 * Checks the functions that turn a member list into what the share sheet shows: rows, permitted
 * actions, colours, split addresses and error texts, along with the naming helpers they go with.
 * There is no session or event loop here; each test passes values in and compares the result. The
 * helpers build a fixed cast of members whose order decides the row numbers used in the tests. The
 * viewer's id and role are passed separately from the list, so one list can be looked at through
 * different eyes.
 */
#include "errors/NativeAnyError.h"
#include "service/NativeSharedSyncError.h"
#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared/membership/NativeSharedNames.h"
#include "shared_sheet/NativeShareSheetModel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Action = NativeMemberAction;
using Badge = NativeShareSheetRow::Badge;

NativeSharedMember shareSheetModelJoined(const QString& userId, NativeSharedRole role, bool key = false,
                                         const QString& name = {})
{
    NativeJoinedMember member;
    member.userId = userId;
    // Only a null name is replaced by the upper-cased id. A name of blanks is passed on, which the
    // test of blank names needs.
    member.name = name.isNull() ? userId.toUpper() : name;
    member.email = userId + u"@example.com"_s;
    member.role = role;
    if (key)
        member.identityKey = NativeListedKey{u"pk"_s, u"kid"_s, 1};
    return {member};
}

NativeSharedMember invited(const QString& email, NativeInviteRole role)
{
    NativePendingInvite invite;
    invite.email = email;
    invite.role = role;
    return {invite};
}

// The order is relied on: rows 0 to 2 are the joined members and rows 3 and 4 the invites. The
// editor has no listed key, so no viewer is offered to verify that member.
QList<NativeSharedMember> everyone()
{
    return {shareSheetModelJoined(u"root"_s, NativeSharedRole::root, true),
            shareSheetModelJoined(u"own"_s, NativeSharedRole::owner, true),
            shareSheetModelJoined(u"ed"_s, NativeSharedRole::editor),
            invited(u"new-ed@example.com"_s, NativeInviteRole::editor),
            invited(u"new-own@example.com"_s, NativeInviteRole::owner)};
}

QHash<QString, QList<Action>> actionsFor(const QString& viewer, std::optional<NativeSharedRole> role)
{
    const NativeShareSheetModel model =
        NativeShareSheetModel::model(everyone(), {viewer, role}, {}, false, {}, std::nullopt);
    QHash<QString, QList<Action>> out;
    // Keyed by row, so a row the viewer is not shown is absent from the result, whereas a row
    // without actions appears with an empty list.
    for (const NativeShareSheetRow& row : model.rows)
        out.insert(row.key, row.actions);
    return out;
}

TEST(ShareSheetModelTest, ActionsByViewerAndMember)
{
    using L = QList<Action>;
    // The root cannot leave, so that row is empty. Transfer is offered only for the member who is
    // already an owner, and verify only where a key is listed.
    EXPECT_EQ(actionsFor(u"root"_s, NativeSharedRole::root),
              (QHash<QString, L>{{u"root"_s, {}},
                                 {u"own"_s, {Action::makeEditor, Action::transfer, Action::remove, Action::verify}},
                                 {u"ed"_s, {Action::makeOwner, Action::remove}},
                                 {u"invite:new-ed@example.com"_s, {Action::cancelInvite}},
                                 {u"invite:new-own@example.com"_s, {Action::cancelInvite}}}));
    // An owner has less reach than the root: editors can be removed but not promoted, and only the
    // editor invite can be cancelled.
    EXPECT_EQ(actionsFor(u"own"_s, NativeSharedRole::owner),
              (QHash<QString, L>{{u"root"_s, {Action::verify}},
                                 {u"own"_s, {Action::leave}},
                                 {u"ed"_s, {Action::remove}},
                                 {u"invite:new-ed@example.com"_s, {Action::cancelInvite}},
                                 {u"invite:new-own@example.com"_s, {}}}));
    // Editors and viewers without a role see no invites.
    for (const auto role :
         {std::optional<NativeSharedRole>(NativeSharedRole::editor), std::optional<NativeSharedRole>()})
        EXPECT_EQ(actionsFor(u"ed"_s, role),
                  (QHash<QString, L>{
                      {u"root"_s, {Action::verify}}, {u"own"_s, {Action::verify}}, {u"ed"_s, {Action::leave}}}));
}

TEST(ShareSheetModelTest, RowsRolesBadgesAndInviteRoles)
{
    NativeMemberKeyStates keys;
    // The invite's row key is put among the reset keys to show that a pending row ignores it:
    // keyReset stays false below.
    keys.reset = {u"own"_s, u"invite:new-ed@example.com"_s};
    keys.verified = {u"root"_s};
    QList<NativeSharedMember> members = everyone();
    // The name holds two spaces and a no-break space, so it counts as blank only if Unicode white
    // space is trimmed.
    members.append(shareSheetModelJoined(u"blank"_s, NativeSharedRole::editor, false, u"  \u00a0"_s));
    const NativeShareSheetModel model =
        NativeShareSheetModel::model(members, {u"root"_s, NativeSharedRole::root}, keys, false, {}, std::nullopt);
    ASSERT_EQ(model.rows.size(), 6);
    EXPECT_EQ(model.inviteRoles, (QList<NativeInviteRole>{NativeInviteRole::editor, NativeInviteRole::owner}));
    const NativeShareSheetRow& root = model.rows[0];
    EXPECT_EQ(root.badges, (QList<Badge>{Badge::owner, Badge::you}));
    EXPECT_EQ(root.roleLabel, u"Owner"_s);
    EXPECT_TRUE(root.verified);
    EXPECT_EQ(root.color, u"#d72332"_s);
    EXPECT_TRUE(model.rows[1].keyReset);
    const NativeShareSheetRow& invite = model.rows[3];
    EXPECT_EQ(invite.name, u"new-ed@example.com"_s);
    EXPECT_EQ(invite.initials, u"N"_s);
    EXPECT_EQ(invite.roleLabel, u"Editor"_s);
    EXPECT_TRUE(invite.pending);
    EXPECT_FALSE(invite.keyReset);
    EXPECT_EQ(invite.color, std::nullopt);
    // The label of an invite is the role it offers, and an invited owner reads the same as the
    // root does.
    EXPECT_EQ(model.rows[4].roleLabel, u"Owner"_s);
    EXPECT_EQ(model.rows[5].name, u"blank"_s) << "a blank name shows the address's local part";
    EXPECT_EQ(model.rows[5].initials, u"B"_s);
    // This is row 5 but only the fourth joined member, so it takes the fourth colour. Counting the
    // two invites would have moved it on by two places.
    EXPECT_EQ(model.rows[5].color, u"#207e37"_s) << "invites take no colour";

    // What may be offered depends on the viewer's role alone, which an empty member list shows: an
    // owner may invite editors, an editor nobody.
    EXPECT_EQ(NativeShareSheetModel::model({}, {u"x"_s, NativeSharedRole::owner}, {}, false, {}, {}).inviteRoles,
              QList<NativeInviteRole>{NativeInviteRole::editor});
    EXPECT_TRUE(
        NativeShareSheetModel::model({}, {u"x"_s, NativeSharedRole::editor}, {}, false, {}, {}).inviteRoles.isEmpty());
}

TEST(ShareSheetModelTest, ColoursFollowTheListAndTheAppearance)
{
    QList<NativeSharedMember> members;
    for (int i = 0; i < 9; ++i)
        members.append(shareSheetModelJoined(u"m%1"_s.arg(i), NativeSharedRole::editor));
    members.insert(2, members[0]); // a repeated user keeps its colour, and still counts
    // The list now runs m0, invite, m1, m0, m2 and so on. Leaving out the invite, m1 has place 1,
    // the repeated m0 place 2 and m2 place 3.
    members.insert(1, invited(u"x@example.com"_s, NativeInviteRole::editor));
    const auto light = NativeShareSheetModel::colorHexes(members, false);
    const auto dark = NativeShareSheetModel::colorHexes(members, true);
    EXPECT_EQ(light.value(u"m0"_s), QString::fromLatin1(NativeCollaboratorColors::light[0]));
    EXPECT_EQ(light.value(u"m1"_s), QString::fromLatin1(NativeCollaboratorColors::light[1]));
    EXPECT_EQ(light.value(u"m2"_s), QString::fromLatin1(NativeCollaboratorColors::light[3]));
    // m7 has place 8, counted from zero. With eight colours, 8 modulo 8 is 0, so it shares the
    // colour of m0.
    EXPECT_EQ(light.value(u"m7"_s), QString::fromLatin1(NativeCollaboratorColors::light[0])) << "the ninth place wraps";
    EXPECT_EQ(dark.value(u"m2"_s), QString::fromLatin1(NativeCollaboratorColors::dark[3]));
}

TEST(ShareSheetModelTest, InviterGone)
{
    const QList<NativeSharedMember> members{shareSheetModelJoined(u"root"_s, NativeSharedRole::root),
                                            shareSheetModelJoined(u"ed"_s, NativeSharedRole::editor),
                                            invited(u"A@Example.com"_s, NativeInviteRole::editor)};
    const QHash<QString, QString> inviters{{u"a@example.com"_s, u"left"_s}, {u"ed@example.com"_s, u"left"_s}};
    const auto rows = [&](std::optional<QSet<QString>> recorded) {
        return NativeShareSheetModel::model(members, {u"root"_s, NativeSharedRole::root}, {}, false, inviters, recorded)
            .rows;
    };
    // A pending invite is judged by its inviter alone. A joined member such as ed is marked only
    // if the record is present and lacks that member.
    EXPECT_TRUE(rows(QSet<QString>{u"root"_s})[2].inviterGone);
    EXPECT_TRUE(rows(QSet<QString>{u"root"_s})[1].inviterGone)
        << "a member the record lacks, invited by someone who left";
    EXPECT_FALSE(rows(QSet<QString>{u"root"_s, u"ed"_s})[1].inviterGone);
    EXPECT_FALSE(rows(std::nullopt)[1].inviterGone) << "no record at hand marks no member";
    // The same invite, now sent by ed, who is still in the list, so nothing is marked.
    EXPECT_FALSE(NativeShareSheetModel::model(members, {u"root"_s, NativeSharedRole::root}, {}, false,
                                              {{u"a@example.com"_s, u"ed"_s}}, {})
                     .rows[2]
                     .inviterGone);
}

TEST(ShareSheetModelTest, ActionsRawTextsAndLabels)
{
    EXPECT_EQ(NativeMemberActions::allCases().size(), 7);
    // Guards the raw texts: an action whose text does not read back to itself would be lost or
    // mistaken for another.
    for (const Action action : NativeMemberActions::allCases())
        EXPECT_EQ(NativeMemberActions::fromRaw(NativeMemberActions::rawValue(action)), action);
    // An unknown text gives no action instead of a default one.
    EXPECT_EQ(NativeMemberActions::fromRaw(u"Remove"_s), std::nullopt);
    EXPECT_EQ(NativeMemberActions::label(Action::leave), u"Leave this script"_s);
    EXPECT_EQ(NativeMemberActions::label(Action::transfer), u"Transfer ownership"_s);
}

TEST(SharedNamesTest, PersonQuestionNamesAndInitials)
{
    // The name consists of ordinary spaces and an em space, so it is blank and the part before the
    // @ is used. If that part is empty too, the result is empty.
    EXPECT_EQ(NativeSharedNames::personName(u" \u2003 "_s, u"ada@example.com"_s), u"ada"_s);
    EXPECT_EQ(NativeSharedNames::personName(QString(), u"@example.com"_s), QString());
    EXPECT_EQ(NativeSharedNames::personName(QString(), QString()), QString());
    // personName() keeps a name that looks like a web address; questionName() below replaces it,
    // so that a question does not show what reads as a link.
    EXPECT_EQ(NativeSharedNames::personName(u"www.win.com"_s, u"ada@example.com"_s), u"www.win.com"_s);
    // The first three look like links and give way to "ada". In the names that stay, the dot is
    // followed by a space, by a single letter, or by letters that run on into an underscore.
    const std::vector<std::pair<QString, QString>> links{
        {u"visit www.win"_s, u"ada"_s}, {u"shop.example now"_s, u"ada"_s},
        {u"a://b"_s, u"ada"_s},         {u"J. Smith"_s, u"J. Smith"_s},
        {u"Mr.X"_s, u"Mr.X"_s},         {u"ab.c"_s, u"ab.c"_s},
        {u"A.BC_"_s, u"A.BC_"_s},
    };
    for (const auto& [name, expected] : links)
        EXPECT_EQ(NativeSharedNames::questionName(name, u"ada@example.com"_s), expected) << name.toStdString();

    // Sixty characters is the limit and still fits, so nothing is cut.
    const QString sixty = QString(u'x').repeated(60);
    EXPECT_EQ(NativeSharedNames::questionName(sixty, {}), sixty);
    // 57 letters, two spaces and "zz" make 61. Cutting to 59 leaves the two spaces at the end;
    // they are trimmed before the ellipsis is added, which gives 58 characters.
    const QString sixtyOne = QString(u'y').repeated(57) + u"  zz"_s;
    EXPECT_EQ(NativeSharedNames::questionName(sixtyOne, {}), QString(u'y').repeated(57) + u"\u2026"_s);
    // Scalars, not code units: 61 emoji are cut to 59 and the ellipsis.
    const QString emoji = u"\U0001F600"_s.repeated(61);
    EXPECT_EQ(NativeSharedNames::questionName(emoji, {}), u"\U0001F600"_s.repeated(59) + u"\u2026"_s);

    // A leading U+FEFF of an address is text, not a byte-order mark.
    EXPECT_EQ(NativeSharedNames::questionName({}, u"\ufeffbob@example.com"_s), u"\ufeffbob"_s);

    // The first letters of the first two words; further words are ignored.
    EXPECT_EQ(NativeSharedNames::initials(u"ada byron lovelace"_s), u"AB"_s);
    EXPECT_EQ(NativeSharedNames::initials(u"  ada  "_s), u"A"_s);
    EXPECT_EQ(NativeSharedNames::initials(u" \u3000"_s), u"?"_s);
    // Upper-casing the sharp s gives two letters, so a single word can yield two characters.
    EXPECT_EQ(NativeSharedNames::initials(u"\u00dfo"_s), u"SS"_s);
    EXPECT_EQ(NativeSharedNames::initials(u"zed@example.com"_s), u"Z"_s);
}

TEST(ShareSheetModelTest, SplitEmails)
{
    using Split = NativeShareSheetModel::Split;
    const QString four = u"a@x.co,b@x.co;c@x.co  d@x.co"_s;
    // The last address has no separator after it and may still be being typed, so it is returned
    // as the rest. With the flag set it counts as finished. The two spaces before it produce no
    // empty entry.
    EXPECT_EQ(NativeShareSheetModel::splitEmails(four, false),
              (Split{{u"a@x.co"_s, u"b@x.co"_s, u"c@x.co"_s}, u"d@x.co"_s}));
    EXPECT_EQ(NativeShareSheetModel::splitEmails(four, true),
              (Split{{u"a@x.co"_s, u"b@x.co"_s, u"c@x.co"_s, u"d@x.co"_s}, {}}));
    // Addresses that differ only in case count as one, and the first spelling is kept. The comma
    // at the end finishes the last address, so there is no rest.
    EXPECT_EQ(NativeShareSheetModel::splitEmails(u"Ada@x.co,ada@X.CO,b@x.co,"_s, false),
              (Split{{u"Ada@x.co"_s, u"b@x.co"_s}, {}}));
    EXPECT_EQ(NativeShareSheetModel::splitEmails(u"a@x.co"_s, false), (Split{{}, u"a@x.co"_s}));
    EXPECT_EQ(NativeShareSheetModel::splitEmails(u"a@x.co"_s, true), (Split{{u"a@x.co"_s}, {}}));
    // U+0085 and the line separator split; U+FEFF does not.
    EXPECT_EQ(NativeShareSheetModel::splitEmails(u"a@x.co\u0085b@x.co\u2028c\ufeff@x.co"_s, true),
              (Split{{u"a@x.co"_s, u"b@x.co"_s, u"c\ufeff@x.co"_s}, {}}));
}

TEST(ShareSheetModelTest, Messages)
{
    const auto message = [](NativeSharedSyncError error) {
        return NativeShareSheetModel::message(NativeAnyError(error));
    };
    // The text that came with the refusal, "full", is not shown; the code alone selects the
    // message.
    EXPECT_EQ(message(NativeSharedSyncError::refused(NativeCollaborationCode::memberLimit, u"full"_s)),
              u"A script can have up to 50 people."_s);
    EXPECT_EQ(message(NativeSharedSyncError::refused(NativeCollaborationCode::roleNotAllowed, {})),
              u"Your role can't do that."_s);
    for (const NativeSharedSyncError& other :
         {NativeSharedSyncError::offline(), NativeSharedSyncError::rateLimited(5.0), NativeSharedSyncError::server(500),
          NativeSharedSyncError::refused(NativeCollaborationCode::notAMember, {})})
        EXPECT_EQ(message(other), u"That didn't go through. Try again."_s);
    // An error of a wholly different type gets the general message too, so its own text does not
    // reach the user.
    EXPECT_EQ(NativeShareSheetModel::message(NativeAnyError(std::runtime_error("x"))),
              u"That didn't go through. Try again."_s);
}

} // namespace

void PrintTo(const NativeShareSheetModel::Split& split, std::ostream* out)
{
    *out << '[' << split.emails.join(u'|').toStdString() << "] rest=" << split.rest.toStdString();
}
