/*
 * Tests the roster by itself, with times passed in as arguments instead of read from a clock.
 * Joins and departures change the listed and departed collections, and peers() derives from them a
 * sorted view without stale entries.
 */
#include "shared_relay/presence/NativePresenceRoster.h"

#include <gtest/gtest.h>

namespace {

const QString PresenceRosterConnA = QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001");
const QString PresenceRosterConnB = QStringLiteral("bbbbbbbb-0000-0000-0000-000000000002");
const QDateTime Start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

NativePresence typingAt(qint64 element)
{
    NativePresence presence;
    presence.caret = NativePresencePoint{element, 0};
    presence.typing = true;
    return presence;
}

// Shortens each peer to user and first connection character, such as "u2/b", so test connections
// need different first characters.
QStringList order(const QList<NativeRosterPeer>& peers)
{
    QStringList names;
    for (const auto& peer : peers)
        names.append(peer.userId + u'/' + peer.conn.left(1));
    return names;
}

// Order follows UTF-16 code units, not language rules or code points. U+1F600 sorts before U+FFFF
// because its first unit is 0xD83D. Results must be exactly -1, 0 or 1.
TEST(PresenceRoster, CompareIsCodeUnitOrder)
{
    const struct {
        const char16_t* a;
        const char16_t* b;
        int order;
    } cases[] = {{u"Z", u"a", -1}, {u"ab", u"abc", -1},  {u"abc", u"ab", 1},
                 {u"", u"", 0},    {u"\u00e9", u"f", 1}, {u"\U0001F600", u"\uFFFF", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(NativePresenceRoster::compare(QString::fromUtf16(c.a), QString::fromUtf16(c.b)), c.order);
}

// "B" comes first despite having the highest connection id, since the user is compared before the
// connection and 0x42 is below 0x62.
TEST(PresenceRoster, PeersAreSortedByUserThenConnection)
{
    NativePresenceRoster roster;
    roster.join(PresenceRosterConnB, QStringLiteral("b"), Start);
    roster.join(PresenceRosterConnA, QStringLiteral("b"), Start);
    roster.join(QStringLiteral("cccccccc-0000-0000-0000-000000000003"), QStringLiteral("B"), Start);

    EXPECT_EQ(order(roster.peers(Start)), QStringList({"B/c", "b/a", "b/b"}));
}

TEST(PresenceRoster, JoinKeepsPresenceOnlyForTheSameUserAndNeverGoesBackInTime)
{
    NativePresenceRoster roster;
    // Inserted directly because join() takes no presence.
    roster.listed.insert(PresenceRosterConnA,
                         NativeRosterPeer{PresenceRosterConnA, QStringLiteral("u1"), typingAt(4), Start.addSecs(10)});

    roster.join(PresenceRosterConnA, QStringLiteral("u1"), Start.addSecs(5));
    EXPECT_EQ(roster.listed.value(PresenceRosterConnA).at, Start.addSecs(10));

    roster.join(PresenceRosterConnA, QStringLiteral("u1"), Start.addSecs(20));
    EXPECT_EQ(roster.listed.value(PresenceRosterConnA).at, Start.addSecs(20));
    EXPECT_EQ(roster.listed.value(PresenceRosterConnA).presence, typingAt(4));

    // A new user on the same connection must not inherit the previous user's caret.
    roster.join(PresenceRosterConnA, QStringLiteral("u2"), Start.addSecs(21));
    EXPECT_EQ(roster.listed.value(PresenceRosterConnA).userId, QStringLiteral("u2"));
    EXPECT_FALSE(roster.listed.value(PresenceRosterConnA).presence.has_value());
}

// The return value tells whether the connection was listed, but the departure is recorded either
// way. Joining again clears that mark for the joining connection alone.
TEST(PresenceRoster, LeftMarksDepartureEvenForUnknownConnections)
{
    NativePresenceRoster roster;
    roster.join(PresenceRosterConnA, QStringLiteral("u1"), Start);

    EXPECT_TRUE(roster.left(PresenceRosterConnA));
    EXPECT_FALSE(roster.left(PresenceRosterConnB));
    EXPECT_TRUE(roster.departed.contains(PresenceRosterConnB));

    roster.join(PresenceRosterConnB, QStringLiteral("u1"), Start);
    EXPECT_FALSE(roster.departed.contains(PresenceRosterConnB));
    EXPECT_TRUE(roster.departed.contains(PresenceRosterConnA));
}

// An entry aged exactly 30,000 ms is still shown, and one millisecond more hides it. The other
// entry is stamped later than the query time and still counts. peers() filters without erasing, so
// both remain listed.
TEST(PresenceRoster, EntriesOlderThan30SecondsDropOutButStayListed)
{
    NativePresenceRoster roster;
    roster.join(PresenceRosterConnA, QStringLiteral("u1"), Start);
    roster.join(PresenceRosterConnB, QStringLiteral("u2"), Start.addSecs(60));

    EXPECT_EQ(roster.peers(Start.addMSecs(30'000)).size(), 2);
    EXPECT_EQ(order(roster.peers(Start.addMSecs(30'001))), QStringList({"u2/b"}));
    EXPECT_EQ(roster.listed.size(), 2);
}

} // namespace
