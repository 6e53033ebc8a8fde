#include "shared_relay/presence/NativePresenceChannel.h"

#include "shared_relay/presence/NativePresenceCodec.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "support/ManualClock.h"
#include "support/TestKeyring.h"

#include <gtest/gtest.h>

namespace {

const QString Document = QStringLiteral("doc-1");
const QString ConnA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString ConnB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");

// The element stays the same, so two results differ just by offset and typing flag, and comparing
// them shows which update got through.
NativePresence caretAt(qint64 offset, bool typing = false)
{
    NativePresence presence;
    presence.caret = NativePresencePoint{7, offset};
    presence.typing = typing;
    return presence;
}

// One member's channel over a stand-in relay that records what would go on the link.
struct Member {
    // The callbacks capture this, so a Member has to stay where it was built: a copy or move would
    // leave the channel writing into the old object. clockRef and start are set before make()
    // because both callbacks read them.
    Member(const QString& userId, std::shared_ptr<ManualClock> clock, qint64 generations = 1)
        : keyring(std::make_shared<TestKeyring>(generations))
    {
        NativePresenceChannel::Relay relay{[this] { return relayState; },
                                           [this](const NativeRelayFrame& frame) {
                                               // The result of as() is dereferenced unchecked, so
                                               // this relies on the channel handing over nothing
                                               // but ClientPresence frames.
                                               sent.append(*frame.as<NativeRelayFrame::ClientPresence>());
                                               sentAt.append(start.msecsTo(clockRef->now()));
                                           }};
        clockRef = clock;
        start = clock->now();
        channel = NativePresenceChannel::make(relay, Document, userId, keyring, clock,
                                              [this](const QList<NativeRosterPeer>& peers) {
                                                  reports.append(peers);
                                                  reportedAt.append(start.msecsTo(clockRef->now()));
                                              });
    }

    // The frame the relay would hand another member for this member's last send.
    NativeRelayFrame relayed(const QString& conn, const QString& userId) const
    {
        // Needs at least one earlier send, since it reads sent.last(). The connection and user are
        // the caller's choice, and the ciphertext is passed on unchanged, so the same sealed bytes
        // can be delivered repeatedly.
        return NativeRelayFrame(NativeRelayFrame::Presence{conn, userId, sent.last().generation, sent.last().ct});
    }

    // The channel reads this through the relay callback. Assigning it notifies nobody, so a test
    // that wants a reaction also calls channel->state().
    NativeRelayState relayState = NativeRelayState::live();
    std::shared_ptr<ManualClock> clockRef;
    QDateTime start;
    std::shared_ptr<TestKeyring> keyring;
    std::shared_ptr<NativePresenceChannel> channel;
    QList<NativeRelayFrame::ClientPresence> sent;
    QList<qint64> sentAt;
    QList<QList<NativeRosterPeer>> reports;
    QList<qint64> reportedAt;
};

// GoogleTest builds a new fixture for each test, so time and pending timers never carry over from
// one test to the next.
class PresenceChannelTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// Opens the envelope directly instead of through a second channel, so that the sealing context
// itself is tested. Each refused attempt changes one of user, document or generation and leaves
// the rest as sealed.
TEST_F(PresenceChannelTest, SealedPresenceOpensOnlyForTheSenderTheScriptAndTheGeneration)
{
    Member amy("amy", clock, 3);
    amy.channel->update(caretAt(4, true));
    ASSERT_EQ(amy.sent.size(), 1);
    const auto& frame = amy.sent.first();
    const QByteArray envelope = *E2EEBytes::data(frame.ct);
    const auto key = TestKeyring::key(3);
    // The key remains the one for generation 3 even when 2 is asked for, so that refusal comes
    // from the context and not from a wrong key.
    const auto open = [&](const QString& user, const QString& document, qint64 generation) {
        return E2EEEnvelope::open(envelope, key.key,
                                  E2EEContext{E2EEEnvelopeKind::presence, user, document, generation, {}, {}});
    };

    EXPECT_EQ(frame.generation, 3);
    EXPECT_TRUE(NativeRelayFrame::encodeClient(NativeRelayFrame(frame)).has_value());
    EXPECT_EQ(E2EEEnvelope::header(envelope)->flags, E2EEEnvelope::Padded);
    ASSERT_TRUE(open("amy", Document, 3).has_value());
    EXPECT_EQ(NativePresenceCodec::decode(*open("amy", Document, 3)), caretAt(4, true));
    EXPECT_FALSE(open("bob", Document, 3).has_value());
    EXPECT_FALSE(open("amy", "doc-2", 3).has_value());
    EXPECT_FALSE(open("amy", Document, 2).has_value());
}

// Updates at 0 s and 1 s find the relay connecting and send nothing. Going live at 2 s produces a
// single frame stamped 2000, so held-back updates are neither queued one by one nor delayed
// further.
TEST_F(PresenceChannelTest, NothingIsSealedUntilTheRelayIsLiveThenTheNewestGoesAtOnce)
{
    Member amy("amy", clock);
    amy.relayState = NativeRelayState::connecting();
    amy.channel->update(caretAt(1));
    clock->advance(1);
    amy.channel->update(caretAt(2));
    clock->advance(1);
    EXPECT_TRUE(amy.sent.isEmpty());

    // Set before the notification, so that the callback and the argument agree if the channel asks
    // during the call.
    amy.relayState = NativeRelayState::live();
    amy.channel->state(NativeRelayState::live());

    ASSERT_EQ(amy.sent.size(), 1);
    EXPECT_EQ(amy.sentAt.first(), 2000);
}

TEST_F(PresenceChannelTest, APeersPresenceReachesTheRoster)
{
    Member amy("amy", clock);
    Member bob("bob", clock);
    amy.channel->update(caretAt(5, true));

    bob.channel->frame(NativeRelayFrame(NativeRelayFrame::Hello{ConnB, {NativeRelayPeer{ConnA, "amy"}}}));
    // One second is well past the 100 ms spacing between reports, so the presence gets its own
    // report after the hello's, giving two.
    clock->advance(1);
    bob.channel->frame(amy.relayed(ConnA, "amy"));

    ASSERT_EQ(bob.reports.size(), 2);
    ASSERT_EQ(bob.reports.last().size(), 1);
    EXPECT_EQ(bob.reports.last().first().userId, "amy");
    EXPECT_EQ(bob.reports.last().first().presence, caretAt(5, true));
}

// No hello or join comes first, so an entry for ConnA could come only from one of these presence
// frames.
TEST_F(PresenceChannelTest, DropsWhatDoesNotOpen)
{
    Member amy("amy", clock);
    Member bob("bob", clock);
    amy.channel->update(caretAt(5));
    const QString ct = amy.sent.last().ct;
    QString flipped = ct;
    // Swaps one middle character for a different letter that is still valid base64url. The text
    // therefore decodes, and the refusal has to come from opening the envelope.
    flipped[ct.size() / 2] = flipped[ct.size() / 2] == u'A' ? u'B' : u'A';

    const struct {
        const char* name;
        NativeRelayFrame frame;
    } cases[] = {
        {"named for another user", NativeRelayFrame(NativeRelayFrame::Presence{ConnA, "carl", 1, ct})},
        {"not base64url", NativeRelayFrame(NativeRelayFrame::Presence{ConnA, "amy", 1, ct + "*"})},
        {"truncated", NativeRelayFrame(NativeRelayFrame::Presence{ConnA, "amy", 1, ct.left(ct.size() - 4)})},
        {"altered", NativeRelayFrame(NativeRelayFrame::Presence{ConnA, "amy", 1, flipped})},
        {"another generation named", NativeRelayFrame(NativeRelayFrame::Presence{ConnA, "amy", 2, ct})},
    };
    // Gives bob a key for generation 2, so the last case cannot be dropped merely because that key
    // is absent.
    bob.keyring->add(2);
    for (const auto& c : cases) {
        bob.channel->frame(c.frame);
        EXPECT_TRUE(bob.channel->roster().listed.isEmpty()) << c.name;
    }
}

// Amy sends once and the same sealed frame is delivered twice. The first failure must not condemn
// it: once generation 3 is in bob's keyring, it opens.
TEST_F(PresenceChannelTest, AGenerationNotYetOpenIsDroppedUntilItIs)
{
    Member amy("amy", clock, 3);
    Member bob("bob", clock, 2);
    amy.channel->update(caretAt(5));

    bob.channel->frame(amy.relayed(ConnA, "amy"));
    EXPECT_TRUE(bob.channel->roster().listed.isEmpty());

    bob.keyring->add(3);
    clock->advance(15);
    bob.channel->frame(amy.relayed(ConnA, "amy"));
    EXPECT_EQ(bob.channel->roster().listed.value(ConnA).presence, caretAt(5));
}

// The departure is recorded although ConnA was never listed, so a presence frame arriving late
// cannot bring the connection back. A join lifts that block.
TEST_F(PresenceChannelTest, ADepartedConnectionIsIgnoredUntilItJoinsAgain)
{
    Member amy("amy", clock);
    Member bob("bob", clock);
    amy.channel->update(caretAt(5));

    bob.channel->frame(NativeRelayFrame(NativeRelayFrame::Left{ConnA}));
    bob.channel->frame(amy.relayed(ConnA, "amy"));
    EXPECT_FALSE(bob.channel->roster().listed.contains(ConnA));

    bob.channel->frame(NativeRelayFrame(NativeRelayFrame::Joined{ConnA, "amy"}));
    // One millisecond places the frame strictly after the join.
    clock->advance(0.001);
    bob.channel->frame(amy.relayed(ConnA, "amy"));
    EXPECT_EQ(bob.channel->roster().listed.value(ConnA).presence, caretAt(5));
}

// A key of 129 characters is one over the codec's limit of 128. As the dragged card it is removed,
// while the pointer and the selected "card-1" still go out. As the selected card it makes sealed()
// return nothing.
TEST_F(PresenceChannelTest, ACardThatCannotTravelIsLeftOutButASelectionThatCannotSilencesAll)
{
    Member amy("amy", clock);
    NativePresence dragging;
    dragging.view = NativePresence::View::beatBoard;
    dragging.board = NativePresence::Board{10, 20, NativePresence::Board::Dragging{QString(129, u'k'), 1, 2}, "card-1"};
    NativePresence selecting = dragging;
    selecting.board->dragging.reset();
    selecting.board->selected = QString(129, u'k');

    const auto sealed = amy.channel->sealed(dragging);
    ASSERT_TRUE(sealed.has_value());
    const auto plain = E2EEEnvelope::open(*E2EEBytes::data(sealed->second), TestKeyring::key(1).key,
                                          E2EEContext{E2EEEnvelopeKind::presence, "amy", Document, 1, {}, {}});
    const auto read = NativePresenceCodec::decode(*plain);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(read->board, (NativePresence::Board{10, 20, std::nullopt, QStringLiteral("card-1")}));
    EXPECT_FALSE(amy.channel->sealed(selecting).has_value());
    // With an empty keyring even a presence that would otherwise encode is not sealed.
    amy.keyring->setEmpty(true);
    EXPECT_FALSE(amy.channel->sealed(caretAt(1)).has_value());
}

// The hello is reported at 0 ms. The join at 30 ms and the presence at 60 ms both fall inside the
// 100 ms window, so they share one report at 100 ms, which has to hold the latest roster.
TEST_F(PresenceChannelTest, RosterReportsArePacedWithATrailingOne)
{
    Member amy("amy", clock);
    Member bob("bob", clock);
    amy.channel->update(caretAt(5));

    bob.channel->frame(NativeRelayFrame(NativeRelayFrame::Hello{ConnB, {}}));
    clock->advance(0.03);
    bob.channel->frame(NativeRelayFrame(NativeRelayFrame::Joined{ConnA, "amy"}));
    clock->advance(0.03);
    bob.channel->frame(amy.relayed(ConnA, "amy"));
    clock->advance(1);

    EXPECT_EQ(bob.reportedAt, (QList<qint64>{0, 100}));
    ASSERT_EQ(bob.reports.last().size(), 1);
    EXPECT_EQ(bob.reports.last().first().presence, caretAt(5));
}

// Amy updates only once, at 0 ms. The join at 1000 ms repeats that presence at once; the join at
// 1050 ms comes too soon after it and waits until 1100 ms.
TEST_F(PresenceChannelTest, JoinsOfferTheOwnPresenceAgainWithinPacing)
{
    Member amy("amy", clock);
    amy.channel->update(caretAt(5));
    clock->advance(1);

    amy.channel->frame(NativeRelayFrame(NativeRelayFrame::Joined{ConnB, "bob"}));
    clock->advance(0.05);
    amy.channel->frame(
        NativeRelayFrame(NativeRelayFrame::Joined{QStringLiteral("cccccccc-0000-4000-8000-000000000003"), "carl"}));
    clock->advance(1);

    EXPECT_EQ(amy.sentAt, (QList<qint64>{0, 1000, 1100}));
}

TEST_F(PresenceChannelTest, OfflineAndStopEmptyTheRoster)
{
    Member bob("bob", clock);
    bob.channel->frame(NativeRelayFrame(NativeRelayFrame::Hello{ConnB, {NativeRelayPeer{ConnA, "amy"}}}));

    bob.channel->state(NativeRelayState::offline());
    clock->advance(0.1);
    EXPECT_EQ(bob.reportedAt, (QList<qint64>{0, 100}));
    EXPECT_TRUE(bob.reports.last().isEmpty());

    bob.channel->frame(NativeRelayFrame(NativeRelayFrame::Hello{ConnB, {NativeRelayPeer{ConnA, "amy"}}}));
    bob.channel->stop();
    EXPECT_EQ(bob.reportedAt, (QList<qint64>{0, 100, 100})); // the hello's report waited; stop reports at once
    EXPECT_TRUE(bob.reports.last().isEmpty());

    // From here every kind of input is tried on a stopped channel. relayState is still live, so
    // the lack of sends is due to stop(), and the report count stays at 3 because a second stop()
    // reports nothing.
    bob.channel->stop();
    bob.channel->frame(NativeRelayFrame(NativeRelayFrame::Hello{ConnB, {NativeRelayPeer{ConnA, "amy"}}}));
    bob.channel->update(caretAt(1));
    bob.channel->state(NativeRelayState::live());
    clock->advance(60);
    EXPECT_EQ(bob.reports.size(), 3);
    EXPECT_TRUE(bob.sent.isEmpty());
    // The report that was waiting when stop() ran must have its timer cancelled too, not just
    // ignored when it fires.
    EXPECT_EQ(clock->pendingCount(), 0);
}

} // namespace
