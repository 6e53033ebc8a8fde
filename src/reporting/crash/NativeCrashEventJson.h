#pragma once

#include "platform/JSONValue.h"
#include "reporting/crash/NativeCrashEvent.h"

// The wire form of a crash report: what our client posts to the report address.
namespace NativeCrashEventJson {
JSONObject object(const NativeCrashEvent& event);
}
