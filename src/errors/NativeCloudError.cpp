/*
 * Sorts the error cases into those with a fixed text and those that show the message they were
 * made with.
 */
#include "errors/NativeCloudError.h"

bool NativeCloudError::carriesMessage() const
{
    // Has to name the same three cases as errorDescription(): a new kind falls to the default and
    // counts as carrying a message.
    switch (m_kind) {
    case Kind::invalidResponse:
    case Kind::unauthorized:
    case Kind::updateRequired:
        return false;
    default:
        return true;
    }
}

QString NativeCloudError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidResponse:
        return QStringLiteral("Quirewell Cloud returned an invalid response.");
    case Kind::unauthorized:
        return QStringLiteral("Your Quirewell session has expired. Reconnect this computer to continue.");
    case Kind::updateRequired:
        return QStringLiteral("Update Quirewell to open your encrypted scripts.");
    default:
        return m_message;
    }
}
