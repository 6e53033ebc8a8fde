/*
 * Checks two pure lookups with tables of inputs and expected answers. The first takes a mixed list
 * of joined members and pending invites and yields the joined user ids and the target for
 * verifying one member's key. The second turns a name and an email into display names, and the
 * verify target's name shows the same clean-up at work. The small builders below make list entries
 * with readable, made-up keys.
 */
#include "shared_keys/NativeKeyChangeModel.h"

#include "shared/membership/NativeSharedNames.h"

#include <gtest/gtest.h>

namespace {

// An empty email becomes the user id at example.com, and leaving out the key gives a member who is
// listed without one.
NativeSharedMember joined(const QString& userId, const QString& name, std::optional<NativeListedKey> key = {},
                          const QString& email = {})
{
    NativeJoinedMember member;
    member.userId = userId;
    member.name = name;
    member.email = email.isEmpty() ? userId + QStringLiteral("@example.com") : email;
    member.identityKey = std::move(key);
    return {member};
}

// An invite carries an email but no user id, so it must not show up among the joined members or as
// a verify target.
NativeSharedMember invited(const QString& email)
{
    return {NativePendingInvite{email, NativeInviteRole::editor, QStringLiteral("2026-12-01T10:00:00Z")}};
}

// The public key text is derived from the id, so key("k-ben") gives "pk-k-ben", "k-ben" and
// version 1. Equal ids thus give equal keys, which is all these comparisons need.
NativeListedKey key(const QString& id, qint64 version = 1)
{
    return {QStringLiteral("pk-") + id, id, version};
}

TEST(KeyChangeModel, JoinedMembersAndTheVerifyTargetComeFromTheFirstJoinedEntryOnly)
{
    // "e\u0301" and "\u00e9" are different ids: ids compare code unit by code unit.
    const QList<NativeSharedMember> members{
        invited(QStringLiteral("ivy@example.com")),
        joined(QStringLiteral("me"), QStringLiteral("Me"), key(QStringLiteral("k-me"))),
        joined(QStringLiteral("ben"), QStringLiteral("  Ben Ode  "), key(QStringLiteral("k-ben"))),
        joined(QStringLiteral("cleo"), QStringLiteral("Cleo")),
        joined(QStringLiteral("cleo"), QStringLiteral("Cleo again"), key(QStringLiteral("k-cleo"))),
        joined(QStringLiteral("ben"), QStringLiteral("Ben again"), key(QStringLiteral("k-ben-2"))),
        joined(QStringLiteral("jos\u00e9"), QStringLiteral("www.jose.example"), key(QStringLiteral("k-jose")),
               QStringLiteral("jose@example.com")),
    };

    struct Case {
        QString userId;
        std::optional<NativeVerifyTarget> target;
    };
    const std::vector<Case> cases{
        {QStringLiteral("ben"),
         NativeVerifyTarget{QStringLiteral("ben"), QStringLiteral("Ben Ode"), key(QStringLiteral("k-ben"))}},
        {QStringLiteral("cleo"), std::nullopt},
        {QStringLiteral("ivy@example.com"), std::nullopt},
        {QStringLiteral("nobody"), std::nullopt},
        {QStringLiteral("jose\u0301"), std::nullopt},
        {QStringLiteral("jos\u00e9"),
         NativeVerifyTarget{QStringLiteral("jos\u00e9"), QStringLiteral("jose"), key(QStringLiteral("k-jose"))}},
    };

    // Seven entries give four ids: the invite is left out, the repeats of Ben and Cleo collapse,
    // and the writer's own id is kept.
    EXPECT_EQ(NativeKeyChangeModel::joinedMembers(members),
              (QSet<QString>{QStringLiteral("me"), QStringLiteral("ben"), QStringLiteral("cleo"),
                             QStringLiteral("jos\u00e9")}));
    EXPECT_TRUE(NativeKeyChangeModel::joinedMembers({invited(QStringLiteral("ivy@example.com"))}).isEmpty());
    for (const Case& c : cases)
        EXPECT_EQ(NativeKeyChangeModel::verifyTarget(members, c.userId), c.target) << c.userId.toStdString();
    EXPECT_EQ(NativeKeyChangeModel::verifyTarget({}, QStringLiteral("ben")), std::nullopt);
}

// Runs each name and email through both functions. Both trim and fall back to the email when no
// name is left; questionName also replaces names that look like links and shortens long ones,
// while personName leaves those as they are.
TEST(SharedNames, QuestionNamesDropLinksAndStayWithinSixtyScalars)
{
    const QString sixty = QString(QStringLiteral("a")).repeated(60);
    // Each of these scalars takes two code units, so a limit counted in code units would cut the
    // name far too early or split a pair.
    const QString astral = QString::fromUcs4(U"\U0001F600").repeated(61); // 61 scalars, 122 code units
    struct Case {
        QString name;
        QString email;
        QString question;
        QString person;
    };
    const std::vector<Case> cases{
        {QStringLiteral("  Ada Lovelace \u3000"), QStringLiteral("ada@example.com"), QStringLiteral("Ada Lovelace"),
         QStringLiteral("Ada Lovelace")},
        {QStringLiteral(" \u00a0\ufeff "), QStringLiteral("ada@example.com"), QStringLiteral("ada"),
         QStringLiteral("ada")},
        {QStringLiteral(""), QStringLiteral("@example.com"), QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral(""), QStringLiteral("no-at-sign"), QStringLiteral("no-at-sign"), QStringLiteral("no-at-sign")},
        {QStringLiteral("Visit https://x"), QStringLiteral("ben@example.com"), QStringLiteral("ben"),
         QStringLiteral("Visit https://x")},
        {QStringLiteral("WWW.Ben"), QStringLiteral("ben@example.com"), QStringLiteral("ben"),
         QStringLiteral("WWW.Ben")},
        {QStringLiteral("ben.EXAMPLE"), QStringLiteral("ben@example.com"), QStringLiteral("ben"),
         QStringLiteral("ben.EXAMPLE")},
        {QStringLiteral("J. Smith"), QStringLiteral("j@example.com"), QStringLiteral("J. Smith"),
         QStringLiteral("J. Smith")},
        {QStringLiteral("Smith.J"), QStringLiteral("j@example.com"), QStringLiteral("Smith.J"),
         QStringLiteral("Smith.J")},
        {QStringLiteral("a.bc_d"), QStringLiteral("j@example.com"), QStringLiteral("a.bc_d"), QStringLiteral("a.bc_d")},
        {sixty, QStringLiteral("x@example.com"), sixty, sixty},
        {sixty + QStringLiteral("b"), QStringLiteral("x@example.com"), sixty.left(59) + QChar(0x2026),
         sixty + QStringLiteral("b")},
        {QString(QStringLiteral("a")).repeated(55) + QStringLiteral("    bcdef"), QStringLiteral("x@example.com"),
         QString(QStringLiteral("a")).repeated(55) + QChar(0x2026),
         QString(QStringLiteral("a")).repeated(55) + QStringLiteral("    bcdef")},
        {astral, QStringLiteral("x@example.com"), astral.left(118) + QChar(0x2026), astral},
    };

    for (const Case& c : cases) {
        EXPECT_EQ(NativeSharedNames::questionName(c.name, c.email), c.question) << c.name.toStdString();
        EXPECT_EQ(NativeSharedNames::personName(c.name, c.email), c.person) << c.name.toStdString();
    }
}

} // namespace
