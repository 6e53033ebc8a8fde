#pragma once

#include "platform/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The bytes of the Listen JSON forms: the service's answers, the settings saved for a script, the audio
// cache's timing files and the planner's answers are each one object, and Listen writes them compact.
// Their members are read by the platform's field reader (JsonFields).
namespace ListenJSON {

// The object the bytes hold, when they are JSON text of an object.
std::optional<JSONObject> object(QByteArrayView bytes);

// Compact JSON bytes of a tree.
QByteArray compact(const JSONValue& value);

} // namespace ListenJSON
