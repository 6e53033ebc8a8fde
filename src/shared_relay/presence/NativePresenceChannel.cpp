/*
 * Runs two paths that share the keyring, the clock and the stop flag. Outward, update() hands a
 * presence to the throttle, whose callback enters sendStep(), where it is sealed and passed to the
 * relay. Inward, frame() changes the roster and calls report(), which passes the list on at once
 * or leaves it to a timer. state() asks for a send when the relay goes live and empties the roster
 * when it is neither live nor connecting. Instances come from make(), which sets the throttle that
 * update(), frame(), state() and stop() use without a null check.
 */
#include "shared_relay/presence/NativePresenceChannel.h"

#include "platform/MainThread.h"
#include "shared_relay/NativeSharedRelay.h"
#include "shared_relay/presence/NativePresenceCodec.h"
#include "shared_relay/presence/NativePresenceThrottle.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "shared/engine/NativeSharedKeyring.h"

using namespace Qt::StringLiterals;

namespace {

// Goes from presence to JSON to envelope to base64url text. Both encoding errors become
// "malformed", which loses nothing here: sealed() looks only at whether a text came back.
std::expected<QString, E2EEError> seal(const NativePresence& presence, const NativeSharedDocumentKey& key,
                                       const QString& userId, const QString& documentId)
{
    const auto json = NativePresenceCodec::encode(presence);
    if (!json)
        return std::unexpected(E2EEError{E2EEError::Reason::malformed, QString()});
    if (!SharedEnvelopes::isSharedKind(E2EEEnvelopeKind::presence))
        return std::unexpected(
            E2EEError{E2EEError::Reason::kind, u"A presence envelope isn't one of a shared script's."_s});
    // Generation 0 is refused, and so is anything above MaxWhole; the same number goes into the
    // context and, through sealed(), into the frame.
    if (key.generation < 1 || key.generation > SharedEnvelopes::MaxWhole)
        return std::unexpected(E2EEError{E2EEError::Reason::context,
                                         u"A shared script's key generation is a whole number, one or more."_s});
    const E2EEContext context{
        E2EEEnvelopeKind::presence, userId, documentId, key.generation, std::nullopt, std::nullopt};
    const auto envelope = E2EEEnvelope::seal(*json, key.key, context, false, true);
    if (!envelope)
        return std::unexpected(envelope.error());
    return E2EEBytes::base64URL(*envelope);
}

} // namespace

NativePresenceChannel::Relay NativePresenceChannel::Relay::of(std::shared_ptr<NativeSharedRelay> relay)
{
    return Relay{[relay] { return relay->state(); },
                 [relay](const NativeRelayFrame& frame) { relay->sendPresence(frame); }};
}

std::shared_ptr<NativePresenceChannel> NativePresenceChannel::make(Relay relay, QString documentId, QString userId,
                                                                   std::shared_ptr<NativeSharedKeyring> keyring,
                                                                   std::shared_ptr<NativeSharedClock> clock,
                                                                   RosterReport onRoster)
{
    // Plain new, because the constructor is private and std::make_shared could not reach it. The
    // clock is copied here since the throttle still needs it below.
    std::shared_ptr<NativePresenceChannel> channel(new NativePresenceChannel(
        std::move(relay), std::move(documentId), std::move(userId), std::move(keyring), clock, std::move(onRoster)));
    // The throttle is made second because its callback needs a weak pointer to a finished channel.
    // A strong one would form a cycle, and the channel would never be freed.
    std::weak_ptr<NativePresenceChannel> weak = channel;
    channel->m_throttle =
        NativePresenceThrottle::make(std::move(clock), SendInterval, Heartbeat, [weak](const NativePresence& presence) {
            if (const auto self = weak.lock())
                self->sendStep(presence);
        });
    return channel;
}

NativePresenceChannel::NativePresenceChannel(Relay relay, QString documentId, QString userId,
                                             std::shared_ptr<NativeSharedKeyring> keyring,
                                             std::shared_ptr<NativeSharedClock> clock, RosterReport onRoster)
    : m_relay(std::move(relay))
    , m_documentId(std::move(documentId))
    , m_userId(std::move(userId))
    , m_keyring(std::move(keyring))
    , m_clock(std::move(clock))
    , m_onRoster(std::move(onRoster))
{}

NativePresenceChannel::~NativePresenceChannel()
{
    // The throttle is set after construction, so it may still be null here. Unlike stop(), the
    // destructor makes no last roster report.
    if (m_throttle)
        m_throttle->stop();
    if (m_reportTimer)
        m_reportTimer->cancel();
}

void NativePresenceChannel::update(const NativePresence& presence)
{
    // The throttle is asked as well because stop() sets m_stopped last: an update() made from its
    // final roster report is refused by the second test.
    if (m_stopped || m_throttle->isStopped())
        return;
    // Stored before request(), so a send made from within that call would carry this presence.
    m_throttle->last = presence;
    m_throttle->request();
}

void NativePresenceChannel::sendStep(const NativePresence& presence)
{
    if (m_stopped)
        return;
    // No sealing while offline; the throttle offers the newest presence again when the relay is live.
    if (!m_relay.state().isLive())
        return;
    const auto pair = sealed(presence);
    if (!pair)
        return;
    m_relay.sendPresence(NativeRelayFrame(NativeRelayFrame::ClientPresence{pair->first, pair->second}));
}

std::optional<std::pair<qint64, QString>> NativePresenceChannel::sealed(const NativePresence& presence) const
{
    const auto key = m_keyring->heldCurrent();
    if (!key)
        return std::nullopt;
    auto text = seal(presence, *key, m_userId, m_documentId);
    // Any failure with a dragged card gets one second try without it. With a dragged key of 200
    // units the first try fails, and the second still carries the pointer and the selected card.
    // If the selected key is too long as well, nothing is sent.
    if (!text && presence.board && presence.board->dragging) {
        // A card that cannot travel should not hide the pointer and the selection.
        NativePresence withoutCard = presence;
        withoutCard.board->dragging.reset();
        text = seal(withoutCard, *key, m_userId, m_documentId);
    }
    if (!text)
        return std::nullopt;
    // The generation comes from the same key that sealed the text, so the receiver can look up the
    // matching one.
    return std::pair{key->generation, *text};
}

// Greeting, join and leave frames change the roster; presence frames go through receive(). Other
// kinds of frame are ignored.
void NativePresenceChannel::frame(const NativeRelayFrame& frame)
{
    if (m_stopped)
        return;
    if (const auto* hello = frame.as<NativeRelayFrame::Hello>()) {
        m_roster.reset(hello->peers, m_clock->now());
        report();
    } else if (const auto* joined = frame.as<NativeRelayFrame::Joined>()) {
        m_roster.join(joined->conn, joined->userId, m_clock->now());
        report();
        // The newcomer soon hears where this writer is.
        m_throttle->request();
    } else if (const auto* presence = frame.as<NativeRelayFrame::Presence>()) {
        receive(presence->conn, presence->userId, presence->generation, presence->ct);
    } else if (const auto* left = frame.as<NativeRelayFrame::Left>()) {
        // A leave that changes nothing, by left()'s answer, causes no report.
        if (m_roster.left(left->conn))
            report();
    }
}

void NativePresenceChannel::receive(const QString& conn, const QString& userId, qint64 generation, const QString& ct)
{
    // Read once, so the age test and the new entry's time use the same instant.
    const QDateTime now = m_clock->now();
    // Only a key already open: the sender's heartbeat brings the presence again soon enough.
    const auto key = m_keyring->opened(generation);
    if (!key || key->generation != generation)
        return;
    const auto envelope = E2EEBytes::data(ct);
    if (!envelope)
        return;
    // Bound to the user the relay names: a presence sealed by anyone else does not open.
    const auto plaintext = SharedEnvelopes::openPresence(*envelope, key->key, userId, m_documentId, generation);
    if (!plaintext)
        return;
    auto presence = NativePresenceCodec::decode(*plaintext);
    if (!presence)
        return;
    // A presence that arrives after its connection left must not list that connection again.
    if (!m_roster.departed.contains(conn)) {
        const auto existing = m_roster.listed.constFind(conn);
        // An entry stamped later than now is kept. If the clock steps back from 12:00:05 to
        // 12:00:03, the presence opened at :03 does not replace the one from :05.
        if (existing == m_roster.listed.cend() || existing->at <= now)
            m_roster.listed.insert(conn, NativeRosterPeer{conn, userId, std::move(presence), now});
    }
    report();
}

// Reports at once when no timer is pending and 100 ms have passed, otherwise marks the roster
// dirty for one later report. After a report at 0 ms, a change at 40 ms sets a timer for 60 ms, a
// change at 70 ms only finds it running, and the report at 100 ms covers both.
void NativePresenceChannel::report()
{
    if (m_stopped)
        return;
    const QDateTime now = m_clock->now();
    if (!m_reportTimer && (!m_lastReportAt || m_lastReportAt->msecsTo(now) >= ReportMilliseconds)) {
        m_reportDirty = false;
        // Set before the callback, so a report() caused by the callback itself falls under the
        // interval and goes to the timer.
        m_lastReportAt = now;
        m_onRoster(m_roster.peers(now));
        return;
    }
    m_reportDirty = true;
    if (m_reportTimer)
        return;
    const double wait =
        m_lastReportAt ? std::max(0.0, double(ReportMilliseconds - m_lastReportAt->msecsTo(now)) / 1000.0) : 0;
    std::weak_ptr<NativePresenceChannel> weak = weak_from_this();
    m_reportTimer = m_clock->after(wait, MainThread::onMain([weak] {
                                       const auto self = weak.lock();
                                       if (!self)
                                           return;
                                       // Cleared before the callback, or a report() made from
                                       // within it would take this spent timer for a pending one
                                       // and never be delivered.
                                       self->m_reportTimer.reset();
                                       if (!self->m_reportDirty || self->m_stopped)
                                           return;
                                       const QDateTime at = self->m_clock->now();
                                       self->m_reportDirty = false;
                                       self->m_lastReportAt = at;
                                       self->m_onRoster(self->m_roster.peers(at));
                                   }));
}

void NativePresenceChannel::state(const NativeRelayState& state)
{
    if (m_stopped)
        return;
    switch (state.kind()) {
    case NativeRelayState::Kind::live:
        m_throttle->request();
        break;
    case NativeRelayState::Kind::connecting:
        // The roster stays as last known while connecting; the next greeting replaces it.
        break;
    default:
        empty();
    }
}

// Forgets departed connections too, so their ids may be listed again. An already empty list is not
// reported a second time.
void NativePresenceChannel::empty()
{
    const bool had = !m_roster.listed.isEmpty();
    m_roster.listed.clear();
    m_roster.departed.clear();
    if (had)
        report();
}

void NativePresenceChannel::stop()
{
    if (m_stopped)
        return;
    m_throttle->stop();
    if (m_reportTimer)
        m_reportTimer->cancel();
    m_reportTimer.reset();
    const bool had = !m_roster.listed.isEmpty();
    // Emptied before the callback, so a stop() called from inside it finds nothing to report and
    // does not recurse.
    m_roster.listed.clear();
    m_roster.departed.clear();
    if (had) {
        m_reportDirty = false;
        m_lastReportAt = m_clock->now();
        // Sent directly, because report() could put it off to a timer that would then find the
        // channel stopped.
        m_onRoster(m_roster.peers(*m_lastReportAt));
    }
    m_stopped = true;
}
