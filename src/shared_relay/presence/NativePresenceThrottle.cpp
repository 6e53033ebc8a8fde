/*
 * Sends the value in `last` through a callback, paced by the time of the last send and two
 * one-shot timers. request() sends at once or arms the flush timer; sendNow() rearms the
 * heartbeat, which comes back through request(). The value is read when it is sent, so a timer
 * carries what is newest at that moment.
 */
#include "shared_relay/presence/NativePresenceThrottle.h"

#include "platform/MainThread.h"

#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

namespace {

// Resetting the handle matters as much as cancelling: request() takes a set flush timer as one
// that is still due.
void cancelTimer(std::shared_ptr<NativeScheduled>& timer)
{
    if (timer)
        timer->cancel();
    timer.reset();
}

} // namespace

// The constructor is private because weak_from_this() is empty unless a shared_ptr owns the
// object, and the timer callbacks would then do nothing.
std::shared_ptr<NativePresenceThrottle> NativePresenceThrottle::make(std::shared_ptr<NativeSharedClock> clock,
                                                                     double interval, double heartbeat, Send send)
{
    return std::shared_ptr<NativePresenceThrottle>(
        new NativePresenceThrottle(std::move(clock), interval, heartbeat, std::move(send)));
}

NativePresenceThrottle::NativePresenceThrottle(std::shared_ptr<NativeSharedClock> clock, double interval,
                                               double heartbeat, Send send)
    : m_clock(std::move(clock))
    , m_interval(interval)
    , m_heartbeat(heartbeat)
    , m_send(std::move(send))
{}

NativePresenceThrottle::~NativePresenceThrottle()
{
    cancelTimer(m_flushTimer);
    cancelTimer(m_heartbeatTimer);
}

void NativePresenceThrottle::request()
{
    if (m_stopped || !last)
        return;
    if (m_lastSentAt) {
        // In seconds: with an interval of 0.5 and a last send 200 ms ago, 0.3 is left to wait;
        // from 500 ms on the result is zero or less and the value goes out now.
        const double wait = m_interval - double(m_lastSentAt->msecsTo(m_clock->now())) / 1000.0;
        if (wait > 0) {
            m_pending = true;
            if (m_flushTimer)
                return; // that timer sends the newest value
            std::weak_ptr<NativePresenceThrottle> weak = weak_from_this();
            m_flushTimer = m_clock->after(wait, MainThread::onMain([weak] {
                                              const auto self = weak.lock();
                                              if (!self)
                                                  return;
                                              self->m_flushTimer.reset();
                                              // A send or stop() since the timer was armed has
                                              // cleared m_pending, and then there is nothing left
                                              // to flush.
                                              if (self->m_pending && !self->m_stopped)
                                                  self->sendNow();
                                          }));
            return;
        }
    }
    // The interval may be over while the flush timer has yet to run; left alone it would still be
    // taken as due.
    cancelTimer(m_flushTimer);
    sendNow();
}

void NativePresenceThrottle::sendNow()
{
    if (!last)
        return;
    m_pending = false;
    // The time is noted and the heartbeat armed before m_send runs, so a request() made from
    // inside the callback is already paced.
    m_lastSentAt = m_clock->now();
    cancelTimer(m_heartbeatTimer);
    std::weak_ptr<NativePresenceThrottle> weak = weak_from_this();
    m_heartbeatTimer = m_clock->after(m_heartbeat, MainThread::onMain([weak] {
                                          const auto self = weak.lock();
                                          if (!self)
                                              return;
                                          self->m_heartbeatTimer.reset();
                                          self->request();
                                      }));
    m_send(*last);
}

void NativePresenceThrottle::stop()
{
    m_stopped = true;
    m_pending = false;
    cancelTimer(m_flushTimer);
    cancelTimer(m_heartbeatTimer);
}
