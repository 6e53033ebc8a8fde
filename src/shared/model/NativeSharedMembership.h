#pragma once

// The membership record's value moved to shared/membership/; this path stays for code written against it.
#include "shared/membership/NativeSharedMembership.h"
