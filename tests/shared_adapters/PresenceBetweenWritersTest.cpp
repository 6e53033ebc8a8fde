/*
 * Runs two writers' presence end to end in one process: a driver reads one editor, its session
 * hands the presence to a real channel, and the frame crosses to the other writer's channel, whose
 * roster then feeds that side's overlay. Both sides share one manual clock, so time passes just
 * when the test advances it. After an advance, the receiving window has to settle before its
 * overlay is read, because the overlay catches up on a turn of the event loop.
 */
#include "PresenceEditorSupport.h"

#include "shared_adapters/presence/NativePresenceOverlay.h"
#include "shared_adapters/presence/NativeSharedPresenceDriver.h"
#include "shared_relay/presence/NativePresenceChannel.h"

#include "support/ManualClock.h"
#include "support/TestKeyring.h"

#include <gtest/gtest.h>

using namespace PresenceTest;
using namespace Qt::StringLiterals;

namespace {

// One writer's side: a session whose presence goes through a real channel, sealed, to the other writer's
// channel as the relay would hand it on.
class PresenceWriter final : public NativePresenceSession {
public:
    PresenceWriter(QString userId, QString conn, std::shared_ptr<ManualClock> clock, QList<NativeSharedMember> members)
        : m_userId(std::move(userId))
        , m_conn(std::move(conn))
        , m_members(std::move(members))
    {
        // Built in the body from the members, since the constructor's own parameters have been
        // moved from by then.
        NativePresenceChannel::Relay relay{[] { return NativeRelayState::live(); },
                                           [this](const NativeRelayFrame& frame) {
                                               const auto* own = frame.as<NativeRelayFrame::ClientPresence>();
                                               // Until the test has linked the two writers,
                                               // outgoing frames are dropped here.
                                               if (other)
                                                   other->channel->frame(NativeRelayFrame(NativeRelayFrame::Presence{
                                                       m_conn, m_userId, own->generation, own->ct}));
                                           }};
        // Each writer has its own keyring, made with the same argument on both sides. The roster
        // is stored before the signal goes out, so a slot that calls peers() already reads the new
        // list.
        channel = NativePresenceChannel::make(relay, u"doc-1"_s, m_userId, std::make_shared<TestKeyring>(2), clock,
                                              [this](const QList<NativeRosterPeer>& peers) {
                                                  m_peers = peers;
                                                  Q_EMIT stateChanged();
                                              });
    }

    QString userId() const override { return m_userId; }
    QList<NativeSharedMember> members() const override { return m_members; }
    QList<NativeRosterPeer> peers() const override { return m_peers; }
    void updatePresence(const NativePresence& presence) override { channel->update(presence); }

    std::shared_ptr<NativePresenceChannel> channel;
    // A plain pointer, because the two writers point at each other and shared ones would keep both
    // alive for good.
    PresenceWriter* other = nullptr;

private:
    QString m_userId;
    QString m_conn;
    QList<NativeSharedMember> m_members;
    QList<NativeRosterPeer> m_peers;
};

QList<ScreenplayElement> betweenWritersScript()
{
    return {ScreenplayElement(1, u"scene"_s, u"INT. LIGHTHOUSE - DAWN"_s),
            ScreenplayElement(2, u"action"_s, u"The lamp turns. Somebody is climbing the stairs."_s)};
}

TEST(PresenceBetweenWriters, CaretSelectionAndTypingDotReachTheOtherWriter)
{
    auto clock = std::make_shared<ManualClock>();
    const QList<NativeSharedMember> members{joined(u"amy"_s, u"Amy"_s), joined(u"bob"_s, u"Bob"_s)};
    auto amy = std::make_shared<PresenceWriter>(u"amy"_s, u"aaaaaaaa-0000-4000-8000-000000000001"_s, clock, members);
    auto bob = std::make_shared<PresenceWriter>(u"bob"_s, u"bbbbbbbb-0000-4000-8000-000000000002"_s, clock, members);
    amy->other = bob.get();
    bob->other = amy.get();
    // Both windows open the same elements with the same ids, so a point sent by one names the same
    // place in the other.
    Editor amysWindow(betweenWritersScript());
    Editor bobsWindow(betweenWritersScript());
    NativeSharedPresenceDriver amysDriver(&amysWindow.view(), amysWindow.document.get(), amy, clock);
    NativeSharedPresenceDriver bobsDriver(&bobsWindow.view(), bobsWindow.document.get(), bob, clock);
    // Looks the placement up anew at each call. A missing user would give a default placement,
    // hence the contains() check before the first use.
    const auto shownToBob = [&] { return bobsDriver.overlay()->placements().value(u"amy"_s); };

    // Offset 4 plus 11 characters ends at 15: the caret travels as the selection's end and the
    // anchor as its start.
    amysWindow.view().setSelectedRange({amysWindow.at(2, 4), 11});
    amysDriver.send();
    clock->advance(1);
    bobsWindow.settle();
    ASSERT_TRUE(bobsDriver.overlay()->placements().contains(u"amy"_s));
    EXPECT_EQ(shownToBob().location, bobsWindow.at(2, 15));
    EXPECT_EQ(shownToBob().anchor, bobsWindow.at(2, 4));
    EXPECT_EQ(shownToBob().selection.size(), 1);
    EXPECT_FALSE(shownToBob().dot.has_value());

    amysWindow.view().setSelectedRange({amysWindow.at(2, 16), 0});
    amysDriver.typed();
    clock->advance(0.5);
    // The second key restarts the typing time, so the dot's end is counted from here and not from
    // the first key.
    amysDriver.typed();
    clock->advance(0.2);
    bobsWindow.settle();
    EXPECT_TRUE(shownToBob().dot.has_value());
    EXPECT_TRUE(shownToBob().selection.isEmpty());

    clock->advance(1.2); // 1.4 s after the last key
    bobsWindow.settle();
    EXPECT_TRUE(shownToBob().dot.has_value());
    clock->advance(0.2); // 1.6 s after it
    bobsWindow.settle();
    EXPECT_FALSE(shownToBob().dot.has_value());
    EXPECT_EQ(shownToBob().location, bobsWindow.at(2, 16));
    EXPECT_TRUE(amysDriver.overlay()->placements().isEmpty()); // Bob has sent nothing yet

    // The drivers stop first, as they are what feeds the channels.
    amysDriver.stop();
    bobsDriver.stop();
    amy->channel->stop();
    bob->channel->stop();
}

} // namespace
