/*
 * Keeps one yes-or-no answer for the whole process behind a mutex. The first isEnabled() works it
 * out from the defaults, setEnabled() replaces it without writing to them, and reset() empties it.
 */
#include "recovery/AutosaveInPlace.h"

#include "platform/Defaults.h"
#include "recovery/AutosavePreferences.h"

#include <QMutex>

#include <optional>

namespace {

QMutex stateLock;
std::optional<bool> state;

} // namespace

namespace AutosaveInPlace {

bool isEnabled()
{
    return isEnabled(Defaults::standard());
}

bool isEnabled(Defaults& defaults)
{
    QMutexLocker lock(&stateLock);
    // An empty optional means "not read yet", so a cached false is not read again.
    if (!state) {
        const bool onboarded =
            defaults.boolValue(QString::fromLatin1(AutosavePreferences::onboardingCompletedKey)).value_or(false);
        state = onboarded && defaults.boolValue(QString::fromLatin1(AutosavePreferences::enabledKey)).value_or(false);
    }
    return *state;
}

void setEnabled(bool enabled)
{
    QMutexLocker lock(&stateLock);
    state = enabled;
}

void reset()
{
    QMutexLocker lock(&stateLock);
    state.reset();
}

} // namespace AutosaveInPlace
