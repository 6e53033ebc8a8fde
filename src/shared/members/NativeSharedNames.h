#pragma once

// The member names moved to shared/membership/; this path stays for code written against it.
#include "shared/membership/NativeSharedNames.h"
