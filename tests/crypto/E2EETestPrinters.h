/*
 * Lets GoogleTest print an E2EEError as its reason and message when a comparison fails.
 */
#pragma once

#include "crypto/E2EEError.h"

#include <QString>

#include <ostream>

inline void PrintTo(const E2EEError& error, std::ostream* out)
{
    *out << E2EEError::rawValue(error.reason).toStdString() << ": \"" << error.message.toStdString() << '"';
}
