#pragma once

// The membership record moved to shared/membership/; this path stays for code written against it.
#include "shared/membership/NativeMembershipRecord.h"
