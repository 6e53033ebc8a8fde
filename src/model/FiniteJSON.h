#pragma once

#include "platform/JSONValue.h"

// A number that is infinite or not a number can never be written to a file, so the places where values
// enter the model from memory (the lenient readers) keep such values out.

// True when no number anywhere in the value is infinite or not a number.
bool isWritable(const JSONValue& value);

// The object without the members whose values are not writable.
JSONObject withoutUnwritable(const JSONObject& object);
