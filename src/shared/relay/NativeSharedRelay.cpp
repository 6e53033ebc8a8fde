/*
 * Builds the relay of one document and hands it out under shared ownership. The identifier, the
 * connector and the three handlers are moved through make() into the members, while the clock is
 * passed by reference.
 */
#include "shared/relay/NativeSharedRelay.h"

#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

// Completes the nested type ahead of the destructor's definition, as a std::unique_ptr to it would
// need.
class NativeSharedRelay::Link {};

std::shared_ptr<NativeSharedRelay> NativeSharedRelay::make(QString documentId, Connector connector,
                                                           NativeSharedClock& clock, FrameHandler onFrame,
                                                           StateHandler onState, DropHandler onDropped)
{
    return std::shared_ptr<NativeSharedRelay>(new NativeSharedRelay(std::move(documentId), std::move(connector), clock,
                                                                    std::move(onFrame), std::move(onState),
                                                                    std::move(onDropped)));
}

NativeSharedRelay::NativeSharedRelay(QString documentId, Connector connector, NativeSharedClock& clock,
                                     FrameHandler onFrame, StateHandler onState, DropHandler onDropped)
    : m_documentId(std::move(documentId))
    , m_connector(std::move(connector))
    , m_clock(clock)
    , m_onFrame(std::move(onFrame))
    , m_onState(std::move(onState))
    , m_onDropped(std::move(onDropped))
{
}

NativeSharedRelay::~NativeSharedRelay() = default;

void NativeSharedRelay::start() {}
void NativeSharedRelay::stop() {}
void NativeSharedRelay::stillAMember() {}
void NativeSharedRelay::retrySoon() {}
void NativeSharedRelay::sendPresence(const NativeRelayFrame&) {}

// Gives the action back as it came, so it runs on whichever thread calls the result; no thread
// change happens here.
std::function<void()> NativeSharedRelay::onMain(std::function<void()> action)
{
    return action;
}
