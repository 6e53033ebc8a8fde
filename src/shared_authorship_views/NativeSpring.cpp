/*
 * Evaluates a damped spring in closed form, and finds how long an animation on it must run by
 * stepping through time until the spring's envelope is small enough.
 */
#include "shared_authorship_views/NativeSpring.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double settledWithin = 1e-3;

// The largest distance from 1 the spring can still be at `seconds`: its decaying envelope.
double envelope(const NativeSpring& spring, double seconds)
{
    const double omega = 2 * std::numbers::pi / spring.response;
    // Critical damping needs its own formula: the one below would divide by the square root of 0.
    if (spring.dampingFraction >= 1)
        return (1 + omega * seconds) * std::exp(-omega * seconds);
    return std::exp(-spring.dampingFraction * omega * seconds)
        / std::sqrt(1 - spring.dampingFraction * spring.dampingFraction);
}

} // namespace

double NativeSpring::value(double seconds) const
{
    if (seconds <= 0)
        return 0;
    // The undamped angular frequency: a response of 0.32 s gives about 19.6 radians a second.
    const double omega = 2 * std::numbers::pi / response;
    // Critically damped (or more, taken as critical): no overshoot.
    if (dampingFraction >= 1)
        return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
    const double decay = dampingFraction * omega;
    const double damped = omega * std::sqrt(1 - dampingFraction * dampingFraction);
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

int NativeSpring::settleMilliseconds() const
{
    int milliseconds = 1;
    // Tests the envelope and not value(), because an overshooting spring crosses 1 well before it
    // has settled. The search stops at 10 seconds at the latest.
    while (milliseconds < 10'000 && envelope(*this, milliseconds / 1000.0) > settledWithin)
        ++milliseconds;
    return milliseconds;
}
