#include "support/ManualClock.h"
#include "support/TestPaths.h"

#include "shared_adapters/presence/NativePresenceSession.h"
#include "shared_window/PresenceAvatarsView.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// A session with a fixed member list and roster.
class FixedPresence final : public NativePresenceSession {
public:
    QString userId() const override { return QStringLiteral("me"); }
    QList<NativeSharedMember> members() const override { return m_members; }
    QList<NativeRosterPeer> peers() const override { return m_peers; }
    void updatePresence(const NativePresence&) override {}

    // Both lists are replaced before the signal goes out, so a listener that reads them while
    // handling it sees members and peers that belong together.
    void set(QList<NativeSharedMember> members, QList<NativeRosterPeer> peers)
    {
        m_members = std::move(members);
        m_peers = std::move(peers);
        Q_EMIT stateChanged();
    }

private:
    QList<NativeSharedMember> m_members;
    QList<NativeRosterPeer> m_peers;
};

NativeSharedMember member(const QString& userId, const QString& name)
{
    NativeJoinedMember joined;
    joined.userId = userId;
    joined.name = name;
    joined.email = userId + QStringLiteral("@example.com");
    return NativeSharedMember{joined};
}

// The connection id is built from the user id, so two calls for one user give the same connection.
// A second connection of the same person has to be written out by hand.
NativeRosterPeer peer(const QString& userId, const QDateTime& at, bool typing = false)
{
    NativePresence presence;
    presence.typing = typing;
    return NativeRosterPeer{QStringLiteral("conn-") + userId, userId, presence, at};
}

class PresenceAvatars : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FixedPresence> session = std::make_shared<FixedPresence>();
};

TEST_F(PresenceAvatars, SixPeopleShowFourAvatarsAndTwoMore)
{
    const QDateTime now = clock->now();
    QList<NativeSharedMember> members{member("me", "Me")};
    QList<NativeRosterPeer> peers;
    const QStringList names{"Ada Park", "Ben Ode", "Cy Lu", "Dee Ray", "Eve Moss", "Fay Ng"};
    for (const QString& name : names) {
        // The first three characters in lower case: "Ada Park" gives "ada", while "Cy Lu" gives
        // "cy" with a trailing space. That does no harm, as the member and the peer share the id.
        const QString id = name.left(3).toLower();
        members.append(member(id, name));
        peers.append(peer(id, now, name == "Ben Ode"));
    }
    // The writer on a second computer, an invitee and a second connection of Ada: none adds an avatar.
    peers.append(peer("me", now));
    peers.append(NativeRosterPeer{"conn-ada-2", "ada", std::nullopt, now});
    session->set(members, peers);

    PresenceAvatarsView view(session, clock);
    // Six people besides the writer: four get avatars and the other 6 - 4 = 2 are counted in the
    // last item.
    EXPECT_EQ(view.itemTexts(), (QStringList{"AP", "BO", "CL", "DR", "+2"}));
    EXPECT_EQ(view.itemTips(),
              (QStringList{"Ada Park", "Ben Ode is typing", "Cy Lu", "Dee Ray", "2 more: Eve Moss, Fay Ng"}));
    EXPECT_EQ(view.accessibleName(), QStringLiteral("People on this script"));

    view.resize(view.sizeHint());
    const QString folder = QwTest::artifactDir() + QStringLiteral("/shared_window");
    QDir().mkpath(folder);
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/avatars-six.png")));
}

TEST_F(PresenceAvatars, FourPeopleShowNoOverflowAndNobodyShowsNothing)
{
    // The view is made while the session is still empty, so the four avatars below can only come
    // through stateChanged; refresh() is not called.
    PresenceAvatarsView view(session, clock);
    EXPECT_TRUE(view.itemTexts().isEmpty());
    const QDateTime now = clock->now();
    QList<NativeSharedMember> members;
    QList<NativeRosterPeer> peers;
    for (const QString id : {"amy", "bo", "cat", "dan"}) {
        members.append(member(id, id));
        peers.append(peer(id, now));
    }
    session->set(members, peers);
    EXPECT_EQ(view.itemTexts().size(), 4);
    EXPECT_FALSE(view.itemTexts().last().startsWith('+'));
}

TEST_F(PresenceAvatars, APeerHeardThirtySecondsAgoStaysAndOneHeardThirtyOneAgoGoes)
{
    const QDateTime start = clock->now();
    // Bo is heard one second after Amy, so a single advance of 31 puts them on either side of the
    // limit: Amy at 31 seconds, Bo at 30. One more second takes Bo to 31 and out.
    session->set({member("amy", "Amy"), member("bo", "Bo")}, {peer("amy", start), peer("bo", start.addSecs(1))});
    PresenceAvatarsView view(session, clock);

    clock->advance(31);
    // Until the next tick nothing changes.
    EXPECT_EQ(view.itemTexts().size(), 2);
    view.refresh();
    EXPECT_EQ(view.itemTips(), QStringList{"Bo"}); // Amy 31 s, Bo exactly 30 s
    clock->advance(1);
    view.refresh();
    EXPECT_TRUE(view.itemTips().isEmpty());
}

} // namespace
