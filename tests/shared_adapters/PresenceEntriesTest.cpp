/*
 * Checks the pure functions behind presence: turning text locations into element points, merging
 * peers and members into entries, and choosing names, initials and colours. No editor or event
 * loop is involved. Ages are measured against one fixed time, so the limits can be tested to the
 * millisecond.
 */
#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared_adapters/presence/NativePresenceEntries.h"

#include "model/ScreenplayElement.h"
#include "service/NativeSharedMember.h"

#include <gtest/gtest.h>

namespace {

// Passed in as the current time, which keeps the results independent of the real clock.
const QDateTime Now = QDateTime::fromMSecsSinceEpoch(1'700'000'100'000, Qt::UTC);

NativeSharedMember presenceEntriesJoined(const QString& userId, const QString& name = {}, const QString& email = {})
{
    NativeJoinedMember member;
    member.userId = userId;
    // Only a null name, the default argument, falls back to the user id; an empty but non-null one
    // stays empty.
    member.name = name.isNull() ? userId : name;
    member.email = email;
    return NativeSharedMember{member};
}

NativeSharedMember invited(const QString& email)
{
    return NativeSharedMember{NativePendingInvite{email}};
}

// A positive age lies in the past and a negative one in the future. A peer without a presence is
// connected but has told nothing about its caret.
NativeRosterPeer peer(const QString& conn, const QString& userId, qint64 msBeforeNow,
                      std::optional<NativePresence> presence = std::nullopt)
{
    return NativeRosterPeer{conn, userId, std::move(presence), Now.addMSecs(-msBeforeNow)};
}

NativePresence caretAt(qint64 element, qint64 offset, bool typing = false)
{
    NativePresence presence;
    presence.caret = NativePresencePoint{element, offset};
    presence.typing = typing;
    return presence;
}

// One position separates neighbouring elements, so a location is the sum of the earlier lengths
// plus one for each earlier element.
QList<ScreenplayElement> entriesScript()
{
    return {ScreenplayElement(10, QStringLiteral("scene"), QStringLiteral("INT. HOUSE")),  // 0 ... 10
            ScreenplayElement(11, QStringLiteral("action"), QString()),                    // 11
            ScreenplayElement(12, QStringLiteral("action"), QStringLiteral("She runs."))}; // 12 ... 21
}

TEST(PresenceEntries, PointOfALocation)
{
    const struct {
        qint64 location;
        std::optional<NativePresencePoint> point;
    } cases[] = {{-4, NativePresencePoint{10, 0}}, {0, NativePresencePoint{10, 0}},  {10, NativePresencePoint{10, 10}},
                 {11, NativePresencePoint{11, 0}}, {12, NativePresencePoint{12, 0}}, {21, NativePresencePoint{12, 9}},
                 {500, NativePresencePoint{12, 9}}};
    for (const auto& c : cases)
        EXPECT_EQ(NativePresenceEntries::point(c.location, entriesScript()), c.point) << c.location;
    EXPECT_EQ(NativePresenceEntries::point(3, {}), std::nullopt);
}

TEST(PresenceEntries, OwnPresenceHasTheCaretAtTheSelectionsEnd)
{
    const auto empty = NativePresenceEntries::presence(3, 0, entriesScript(), true);
    // The selection runs from 13 to 16, and its element starts at 12, so the anchor is at offset 1
    // and the caret at 4.
    const auto selected = NativePresenceEntries::presence(13, 3, entriesScript(), false);
    // With no elements there is nothing to point into, so neither end is set.
    const auto nothing = NativePresenceEntries::presence(0, 0, {}, false);

    EXPECT_EQ(empty, (NativePresence{NativePresence::View::script, NativePresencePoint{10, 3}, {}, true, {}}));
    EXPECT_EQ(selected.caret, (NativePresencePoint{12, 4}));
    EXPECT_EQ(selected.anchor, (NativePresencePoint{12, 1}));
    EXPECT_FALSE(nothing.caret || nothing.anchor);
}

TEST(PresenceEntries, OneEntryPerPresentJoinedMemberInMemberOrder)
{
    // The own user, the invitation and the member whose peer is too old give no entry. The second
    // row for the same user adds none either, and the first row's name wins.
    const QList<NativeSharedMember> members{presenceEntriesJoined("me"),
                                            presenceEntriesJoined("zoe"),
                                            invited("x@example.com"),
                                            presenceEntriesJoined("amy"),
                                            presenceEntriesJoined("amy", "Second Row"),
                                            presenceEntriesJoined("gone")};
    const QList<NativeRosterPeer> peers{peer("c1", "amy", 1000, caretAt(12, 2)), peer("c2", "me", 0, caretAt(10, 0)),
                                        peer("c3", "stranger", 0), peer("c4", "zoe", 0),
                                        peer("c5", "gone", 30'001, caretAt(10, 1))};

    const auto entries = NativePresenceEntries::entries(peers, members, "me", false, Now);

    // Member order decides, so zoe comes first although amy's peer leads the list.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].userId, "zoe");
    EXPECT_FALSE(entries[0].caret.has_value());
    EXPECT_FALSE(entries[0].typing);
    EXPECT_FALSE(entries[0].view.has_value());
    EXPECT_EQ(entries[1].userId, "amy");
    EXPECT_EQ(entries[1].name, "amy");
    EXPECT_EQ(entries[1].caret, (NativePresencePoint{12, 2}));
    // The third joined member's colour: the writer's own row and zoe's take the first two places,
    // and the invitation takes none.
    EXPECT_EQ(entries[1].color, NativeCollaboratorColors::color("#8a6907"));
    EXPECT_TRUE(NativePresenceEntries::entries({}, members, "me", false, Now).isEmpty());
    EXPECT_TRUE(NativePresenceEntries::entries(peers, {invited("amy@example.com")}, "me", false, Now).isEmpty());
}

TEST(PresenceEntries, TwoConnectionsOfOneWriterGiveTheNewestPresenceAndTheNewestTime)
{
    // The newest connection has no presence. The caret therefore comes from the 2 s old one, the
    // newest that has any, while the entry's time comes from the one seen just now.
    const QList<NativeRosterPeer> peers{peer("c1", "amy", 5000, caretAt(10, 1)),
                                        peer("c2", "amy", 2000, caretAt(12, 4, true)), peer("c3", "amy", 0)};

    const auto entries = NativePresenceEntries::entries(peers, {presenceEntriesJoined("amy")}, "me", true, Now);

    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].caret, (NativePresencePoint{12, 4}));
    EXPECT_TRUE(entries[0].typing);
    EXPECT_EQ(entries[0].at, Now);
    EXPECT_EQ(entries[0].color, NativeCollaboratorColors::color("#f87580"));
}

TEST(PresenceEntries, FreshnessEndsAfterExactly30Seconds)
{
    const QList<NativeSharedMember> members{presenceEntriesJoined("amy")};

    // The limit is inclusive: 30,000 ms is present and 30,001 ms is gone. A time ahead of now
    // counts as fresh, and without a current time nothing ages at all.
    EXPECT_EQ(NativePresenceEntries::entries({peer("c1", "amy", 30'000)}, members, "me", false, Now).size(), 1);
    EXPECT_EQ(NativePresenceEntries::entries({peer("c1", "amy", 30'001)}, members, "me", false, Now).size(), 0);
    EXPECT_EQ(NativePresenceEntries::entries({peer("c1", "amy", -5000)}, members, "me", false, Now).size(), 1);
    EXPECT_EQ(NativePresenceEntries::entries({peer("c1", "amy", 90'000)}, members, "me", false, std::nullopt).size(),
              1);
}

TEST(PresenceEntries, NamesAndInitials)
{
    const struct {
        const char16_t* name;
        const char16_t* email;
        const char16_t* shown;
        const char16_t* initials;
    } cases[] = {
        {u"  river stone ", u"", u"river stone", u"RS"},
        {u"sea-glass moon", u"", u"sea-glass moon", u"SG"},
        {u"nine.tails", u"", u"nine.tails", u"NT"},
        {u"single", u"", u"single", u"S"},
        {u"   ", u"jo.march@example.com", u"jo.march", u"JM"},
        {u"", u"@@ann@example.com", u"ann", u"A"},
        {u"", u"nobody", u"nobody", u"N"},
        {u"", u"", u"", u"?"},
        {u"e\u0301mile zola", u"", u"e\u0301mile zola", u"E\u0301Z"},
        {u"\u00dfo", u"", u"\u00dfo", u"SS"},
    };
    for (const auto& c : cases) {
        NativeJoinedMember member;
        member.name = QString::fromUtf16(c.name);
        member.email = QString::fromUtf16(c.email);
        const QString shown = NativePresenceEntries::personName(member);
        EXPECT_EQ(shown, QString::fromUtf16(c.shown));
        // Initials are taken from the name as shown, so an email fallback gets them too.
        EXPECT_EQ(NativePresenceEntries::initials(shown), QString::fromUtf16(c.initials)) << shown.toStdString();
    }
}

TEST(CollaboratorColors, ByPositionAmongJoinedMembers)
{
    // The invitation takes no place, but the repeated A does. That puts C at index 3 and H at
    // index 8, while A keeps the colour of its first row.
    const QList<NativeSharedMember> members{
        presenceEntriesJoined("A"), invited("x@example.com"),   presenceEntriesJoined("B"), presenceEntriesJoined("A"),
        presenceEntriesJoined("C"), presenceEntriesJoined("D"), presenceEntriesJoined("E"), presenceEntriesJoined("F"),
        presenceEntriesJoined("G"), presenceEntriesJoined("H")};

    const auto light = NativeCollaboratorColors::colors(members, false);
    const auto dark = NativeCollaboratorColors::colors(members, true);

    EXPECT_EQ(light.value("A"), NativeCollaboratorColors::color("#d72332"));
    EXPECT_EQ(light.value("B"), NativeCollaboratorColors::color("#b3530f"));
    EXPECT_EQ(light.value("C"), NativeCollaboratorColors::color("#207e37"));
    // Index 8 comes round to the first colour again.
    EXPECT_EQ(light.value("H"), NativeCollaboratorColors::color("#d72332")); // the ninth joined row
    EXPECT_EQ(dark.value("C"), NativeCollaboratorColors::color("#2db44f"));
    // Nine joined rows but eight different users.
    EXPECT_EQ(light.size(), 8);
    EXPECT_TRUE(NativeCollaboratorColors::colors({invited("x@example.com")}, false).isEmpty());
    // The case of the hex digits makes no difference.
    EXPECT_EQ(NativeCollaboratorColors::color("#D72332"), NativeCollaboratorColors::color("#d72332"));
    EXPECT_EQ(NativeCollaboratorColors::color("#000000"), QColor(0, 0, 0));
}

} // namespace
